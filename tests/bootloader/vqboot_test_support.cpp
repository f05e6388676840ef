/*
 * Builds the inputs for the bootloader tests: repeatable page contents, page files, device-listing
 * records and exit frames. A page number and seed pass through page_data and page_record into
 * write_text_file, so a test can compute again what a file holds. Nothing is kept between calls.
 */
#include "vqboot_test_support.h"

#include "core/boot_device_detection.h"

#include <QDir>
#include <QFile>

namespace vqboot_test {

PageData page_data(int page, int seed)
{
    PageData d{};
    uint32_t x = uint32_t(page * 2654435761u + seed * 40503u + 1);
    for (auto &b : d) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after few steps, so bits 16 to 23 are taken.
        b = uint8_t(x >> 16);
    }
    d[0] = uint8_t(page & 0x7F); // never an erased page
    return d;
}

QByteArray page_data_bytes(int page, int seed)
{
    const PageData d = page_data(page, seed);
    return QByteArray(reinterpret_cast<const char *>(d.data()), int(d.size()));
}

QByteArray page_record(int page, const PageData &data, bool lower_case)
{
    // Page 64 gives ":0040" and page 1023 ":03FF"; `lower_case` changes only the data digits.
    QByteArray line = ":" + QByteArray::number(page, 16).rightJustified(4, '0').toUpper();
    QByteArray hex = QByteArray(reinterpret_cast<const char *>(data.data()), int(data.size())).toHex();
    line += lower_case ? hex : hex.toUpper();
    return line;
}

QString write_text_file(const QString &folder, const QString &name, const QByteArray &content)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    // A file that can't be opened shows up as an empty path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(content);
    return path;
}

QString write_page_file(const QString &folder, const QString &name, const QList<int> &pages, int seed)
{
    QByteArray content = "; firmware test image\r\n";
    for (int p : pages)
        content += page_record(p, page_data(p, seed)) + "\r\n";
    return write_text_file(folder, name, content);
}

QString device_record(const QString &path, uint32_t pid, const QString &instance)
{
    const QString id = QStringLiteral("USB\\VID_%1&PID_%2\\%3")
                           .arg(built_in_usb_vendor_id(), 4, 16, QLatin1Char('0'))
                           .arg(pid, 4, 16, QLatin1Char('0'))
                           .arg(instance)
                           .toUpper();
    // The path is joined on after the upper-casing, so its case survives for file systems that
    // tell case apart.
    return path + QStringLiteral("|USB Serial Device|") + id + QLatin1Char('|') + id;
}

QByteArray exit_frames_direct()
{
    // The length 7 leaves out the literal's closing zero byte.
    const QByteArray x = QByteArray("\x02\x11X00\x11\x03", 7);
    return x + x + x;
}

QByteArray exit_frames_controller()
{
    const QByteArray lower = QByteArray("\x02\x10x00\x10\x03", 7);
    const QByteArray upper = QByteArray("\x02\x10X00\x10\x03", 7);
    return lower + lower + upper + upper + exit_frames_direct();
}

} // namespace vqboot_test
