#include "parameters/ui/resource_images.h"

#include <QDir>
#include <QHash>

// The resources live in a static library; without this reference the linker
// may drop their registration from the program. (Outside any namespace: the
// macro declares the registration function where it is used.)
static void ensure_resources_registered()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

namespace {

const QHash<QString, QString> &images_by_lower_name()
{
    static const QHash<QString, QString> index = [] {
        ensure_resources_registered();
        QHash<QString, QString> h;
        const QDir dir(QStringLiteral(":/images"));
        for (const QString &file : dir.entryList(QDir::Files))
            h.insert(QFileInfo(file).completeBaseName().toLower(), dir.filePath(file));
        return h;
    }();
    return index;
}

} // namespace

QPixmap resource_pixmap(const QString &name)
{
    const QString path = images_by_lower_name().value(name.toLower());
    if (path.isEmpty())
        return {};
    return QPixmap(path);
}
