#include "app/main_window.h"

#include "core/texts/language_file.h"
#include "core/texts/language_locations.h"
#include "core/platform/local_address.h"
#include "core/texts/message_texts.h"
#include "core/ui/language_widgets.h"
#include "core/ui/message_box.h"
#include "app/station_windows.h"

namespace {
// Shown without a nested event loop: language files are loaded from inside
// the start-up and the connect sequence, which must not be re-entered while
// the operator reads the message.
void show_message(QWidget *owner, const QString &text)
{
    open_message_box(owner, text, "language_message", Qt::ApplicationModal);
}
} // namespace

void TForm1::apply_language_to_parameter_pages()
{
    LateLanguageTarget target(this, {ui.TabSheet3, ui.TabSheet4});
    MessageTable scratch = Messages;
    load_language_file(find_language_file(settings.program_language), unit_type, target, scratch);
}

void TForm1::loadlanguage(const QString &language)
{
    WidgetLanguageTarget target;
    const LanguageLoadResult result = load_language_file(find_language_file(language), unit_type, target, Messages);
    if (!result.ok())
        show_message(this, language_load_failure_text(result));
    // Also after a failed load: lines before the failure took effect.
    set_stringgrid_header();
    status_panel(5)->setText(Messages[12] + QLatin1Char(' ') + local_ipv4_address());
}

QString TForm1::write_master_language_file()
{
    // The windows and pages built on first use are built now: the file
    // names every form's controls.
    ensure_parameter_pages();
    station_windows_in_creation_order();
    const QByteArray bytes = master_language_file_bytes(master_language_entries(station_forms()), Messages);
    const QString path = write_master_language_bytes(bytes, master_language_folders());
    if (path.isEmpty())
        show_message(this, Messages[5]);
    return path;
}

void TForm1::createMasterLanguageFile() { write_master_language_file(); }

void TForm1::CreateMasterLanguageFile1Click() { createMasterLanguageFile(); }
