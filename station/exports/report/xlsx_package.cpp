/*
 * Unpacks a zip archive into a list of named parts in memory, lets callers edit that list, and
 * packs it into a new archive. read loads the file and hands its bytes to read_bytes, which checks
 * the format and unpacks the entries; write builds the archive in a memory buffer and copies it to
 * the device once it is complete. Both reach libzip through a table of functions resolved on first
 * use. The relationship functions turn targets into names without a leading slash, which find can
 * look up.
 */
#include "exports/report/xlsx_package.h"

#include <QFile>
#include <QIODevice>
#include <QLibrary>
#include <pugixml.hpp>
#include <zip.h>

#include <memory>

namespace report {

namespace {

// An encrypted workbook is an OLE compound file wrapping the encrypted
// package, and so is the old binary .xls format.
bool is_compound_file(const QByteArray &head)
{
    // Eight bytes are compared, without the literal's terminating zero; shorter input does not
    // match.
    static const char magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    return head.startsWith(QByteArray(magic, 8));
}

// libzip, with the libraries it pulls in (OpenSSL's libcrypto among them,
// the largest to load and relocate), is loaded with the first workbook read
// or written, not at every start: the functions used here, resolved from its
// library. Null (with `error` set) when it cannot be loaded.
struct LibZip {
    // decltype does not evaluate its operand, so each pointer gets the exact type declared in
    // zip.h without the program having to link to the function.
    decltype(&::zip_close) close = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
    decltype(&::zip_error_init) error_init = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_file_add) file_add = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_open_from_source) open_from_source = nullptr;
    decltype(&::zip_set_file_compression) set_file_compression = nullptr;
    decltype(&::zip_source_buffer) source_buffer = nullptr;
    decltype(&::zip_source_buffer_create) source_buffer_create = nullptr;
    decltype(&::zip_source_close) source_close = nullptr;
    decltype(&::zip_source_free) source_free = nullptr;
    decltype(&::zip_source_keep) source_keep = nullptr;
    decltype(&::zip_source_open) source_open = nullptr;
    decltype(&::zip_source_read) source_read = nullptr;
    decltype(&::zip_source_stat) source_stat = nullptr;
    decltype(&::zip_stat_index) stat_index = nullptr;
    decltype(&::zip_stat_init) stat_init = nullptr;
    decltype(&::zip_strerror) strerror = nullptr;
};

// F is deduced from the pointer passed in, so the cast gives each one its own type. A missing
// symbol yields false, which stops the chain of calls in libzip().
template <typename F> bool resolve(QLibrary &library, F &f, const char *name)
{
    f = reinterpret_cast<F>(library.resolve(name));
    return f != nullptr;
}

const LibZip *libzip(QString &error)
{
    // Kept between calls because loading is tried only once, while each later call still has to
    // report why it failed.
    static QString load_error;
    // The lambda runs on the first call only, and C++ makes that initialisation thread-safe. A
    // failure is remembered as null and not tried again.
    static const LibZip *const loaded = []() -> const LibZip * {
        static LibZip api;
        // Never unloaded: the functions stay valid until the program ends.
        QLibrary library(QStringLiteral(BRISVANE_LIBZIP_SONAME));
        const bool ok = library.load() &&
               resolve(library, api.close, "zip_close") &&
               resolve(library, api.discard, "zip_discard") &&
               resolve(library, api.error_fini, "zip_error_fini") &&
               resolve(library, api.error_init, "zip_error_init") &&
               resolve(library, api.error_strerror, "zip_error_strerror") &&
               resolve(library, api.fclose, "zip_fclose") &&
               resolve(library, api.file_add, "zip_file_add") &&
               resolve(library, api.fopen_index, "zip_fopen_index") &&
               resolve(library, api.fread, "zip_fread") &&
               resolve(library, api.get_num_entries, "zip_get_num_entries") &&
               resolve(library, api.open_from_source, "zip_open_from_source") &&
               resolve(library, api.set_file_compression, "zip_set_file_compression") &&
               resolve(library, api.source_buffer, "zip_source_buffer") &&
               resolve(library, api.source_buffer_create, "zip_source_buffer_create") &&
               resolve(library, api.source_close, "zip_source_close") &&
               resolve(library, api.source_free, "zip_source_free") &&
               resolve(library, api.source_keep, "zip_source_keep") &&
               resolve(library, api.source_open, "zip_source_open") &&
               resolve(library, api.source_read, "zip_source_read") &&
               resolve(library, api.source_stat, "zip_source_stat") &&
               resolve(library, api.stat_index, "zip_stat_index") &&
               resolve(library, api.stat_init, "zip_stat_init") &&
               resolve(library, api.strerror, "zip_strerror");
        // The chain stops at its first failure, so the library's error text describes the step
        // that failed.
        if (!ok)
            load_error = library.errorString();
        return ok ? &api : nullptr;
    }();
    if (!loaded)
        error = QStringLiteral("Cannot load libzip, which reads and writes workbooks: %1").arg(load_error);
    return loaded;
}

// Discards the archive instead of closing it, as there are no changes to write back. It carries
// the function table because the unique_ptr passes it nothing but the archive.
struct ZipCloser {
    const LibZip *lz;
    void operator()(zip_t *z) const
    {
        if (z)
            lz->discard(z);
    }
};

} // namespace

bool XlsxPackage::read(const QString &path, QString &error)
{
    parts_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the workbook \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    return read_bytes(bytes, path, error);
}

// After a false return parts_ may still hold the entries unpacked before the failure, so the
// package must not be used then.
bool XlsxPackage::read_bytes(const QByteArray &bytes, const QString &path, QString &error)
{
    parts_.clear();
    // Tested before libzip sees the bytes, so that the user is told what to do and not merely that
    // the file is no workbook.
    if (is_compound_file(bytes.left(8))) {
        error = QStringLiteral("The workbook \"%1\" is encrypted or in the old .xls format; "
                               "save it as an unprotected .xlsx or .xlsm workbook.")
                    .arg(path);
        return false;
    }
    const LibZip *lz = libzip(error);
    if (!lz)
        return false;
    zip_error_t zerr;
    lz->error_init(&zerr);
    // The 0 tells libzip not to take over the bytes. They must stay alive and unchanged for as
    // long as the archive is open.
    zip_source_t *src = lz->source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zerr);
    if (!src) {
        error = QStringLiteral("Cannot read the workbook \"%1\": out of memory").arg(path);
        lz->error_fini(&zerr);
        return false;
    }
    // ZIP_CHECKCONS asks for stricter consistency checks on opening. On success the archive owns
    // src; on failure src still belongs to this function, which frees it below.
    std::unique_ptr<zip_t, ZipCloser> zip(lz->open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr), ZipCloser{lz});
    if (!zip) {
        lz->source_free(src);
        error = QStringLiteral("The file \"%1\" is not a workbook (%2).").arg(path, QString::fromUtf8(lz->error_strerror(&zerr)));
        lz->error_fini(&zerr);
        return false;
    }
    lz->error_fini(&zerr);

    // Templates are small; a part that claims more is damaged or a zip bomb.
    // Parts are read in pieces, so memory follows what the archive really
    // holds and never what its directory claims.
    constexpr zip_uint64_t max_part = zip_uint64_t(64) << 20;
    // The limits are 64 MiB (67,108,864 bytes) for one part and 256 MiB (268,435,456 bytes) for
    // all parts together.
    constexpr zip_uint64_t max_total = zip_uint64_t(256) << 20;
    zip_uint64_t total = 0;
    const zip_int64_t count = lz->get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        lz->stat_init(&st);
        if (lz->stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || !st.name) {
            error = QStringLiteral("The file \"%1\" is not a workbook (damaged zip directory).").arg(path);
            return false;
        }
        const std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue; // folder entry
        // A field of st means something only when its bit in valid is set, here and for the size
        // below.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            error = QStringLiteral("The workbook \"%1\" is encrypted; save it without a password.").arg(path);
            return false;
        }
        // The size is also tested by itself, so a huge claimed size that makes the sum wrap around
        // is still refused.
        total += st.size;
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > max_part || total > max_total) {
            error = QStringLiteral("The workbook \"%1\" is too large to be used as a template.").arg(path);
            return false;
        }
        zip_file_t *zf = lz->fopen_index(zip.get(), zip_uint64_t(i), 0);
        if (!zf) {
            error = QStringLiteral("The file \"%1\" is not a readable workbook: part %2: %3")
                        .arg(path, QString::fromStdString(name), QString::fromUtf8(lz->strerror(zip.get())));
            return false;
        }
        std::string data;
        bool damaged = false;
        char piece[1 << 16];
        // Reading stops as soon as more has come than the directory states, so data exceeds
        // st.size by at most one piece of 65,536 bytes.
        while (!damaged) {
            const zip_int64_t got = lz->fread(zf, piece, sizeof piece);
            if (got <= 0) {
                damaged = got < 0;
                break;
            }
            data.append(piece, size_t(got));
            damaged = data.size() > st.size;
        }
        // Closed before the result is judged, so the error return leaves no entry open. An error
        // on closing counts as damage, and so does a part shorter than stated.
        const int close_err = lz->fclose(zf);
        if (damaged || data.size() != st.size || close_err != 0) {
            error = QStringLiteral("The file \"%1\" is not a readable workbook: part %2 is damaged.")
                        .arg(path, QString::fromStdString(name));
            return false;
        }
        parts_.push_back({name, std::move(data)});
    }
    // Every Office Open XML package must have this part, so an ordinary zip archive is turned away
    // here.
    if (!has("[Content_Types].xml")) {
        error = QStringLiteral("The file \"%1\" is not a workbook (no content types part).").arg(path);
        return false;
    }
    return true;
}

bool XlsxPackage::write(QIODevice &device, QString &error) const
{
    const LibZip *lz = libzip(error);
    if (!lz)
        return false;
    zip_error_t zerr;
    lz->error_init(&zerr);
    // With no data and length 0 the buffer starts out empty and grows as the archive is written.
    zip_source_t *out = lz->source_buffer_create(nullptr, 0, 0, &zerr);
    if (!out) {
        error = QStringLiteral("Out of memory while packing the workbook");
        return false;
    }
    // ZIP_TRUNCATE starts an empty archive, whatever the source holds.
    zip_t *zip = lz->open_from_source(out, ZIP_TRUNCATE, &zerr);
    if (!zip) {
        lz->source_free(out);
        error = QStringLiteral("Cannot pack the workbook: %1").arg(QString::fromUtf8(lz->error_strerror(&zerr)));
        lz->error_fini(&zerr);
        return false;
    }
    lz->error_fini(&zerr);
    // Keep the archive's buffer alive after zip_close so that it can be read back.
    lz->source_keep(out);
    bool ok = true;
    for (const PackagePart &p : parts_) {
        // The 0 leaves the data with parts_. libzip reads it only when the archive is closed, so
        // the parts must not change before then.
        zip_source_t *s = lz->source_buffer(zip, p.data.data(), p.data.size(), 0);
        if (!s) {
            ok = false;
            break;
        }
        // If a name occurs twice, the later part replaces the earlier entry. On success the
        // archive owns s; on failure it is freed here.
        const zip_int64_t index = lz->file_add(zip, p.name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            lz->source_free(s);
            ok = false;
            break;
        }
        // Level 5 packs sheets of numbers within a percent of level 6 at
        // two thirds of its time; deflate is most of a large export's time.
        lz->set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 5);
    }
    if (!ok) {
        // The message is fetched first because discard frees the archive it comes from. Discard
        // releases the archive's hold on out, and source_free the one added by source_keep.
        error = QStringLiteral("Cannot pack the workbook: %1").arg(QString::fromUtf8(lz->strerror(zip)));
        lz->discard(zip);
        lz->source_free(out);
        return false;
    }
    // The parts are compressed here, so most packing errors surface at this call. A failed close
    // leaves the archive open, and it must still be discarded.
    if (lz->close(zip) != 0) {
        error = QStringLiteral("Cannot pack the workbook: %1").arg(QString::fromUtf8(lz->strerror(zip)));
        lz->discard(zip);
        lz->source_free(out);
        return false;
    }
    zip_stat_t st;
    lz->stat_init(&st);
    // The archive is gone after a successful close, so from here on only the kept reference to out
    // has to be released.
    if (lz->source_stat(out, &st) != 0 || lz->source_open(out) != 0) {
        error = QStringLiteral("Cannot pack the workbook");
        lz->source_free(out);
        return false;
    }
    char buf[1 << 16];
    zip_uint64_t left = st.size;
    // An archive of 150,000 bytes is copied in pieces of at most 65,536, such as 65,536, 65,536
    // and 18,928.
    while (left > 0) {
        const zip_int64_t n = lz->source_read(out, buf, std::min<zip_uint64_t>(sizeof buf, left));
        // A read of 0 bytes while some are still due is a failure too; without this test the loop
        // would not end.
        if (n <= 0) {
            ok = false;
            break;
        }
        // A short write counts as an error. What the device has already taken stays there, so the
        // caller must drop the output.
        if (device.write(buf, n) != n) {
            error = device.errorString();
            lz->source_close(out);
            lz->source_free(out);
            return false;
        }
        left -= zip_uint64_t(n);
    }
    lz->source_close(out);
    lz->source_free(out);
    if (!ok)
        error = QStringLiteral("Cannot pack the workbook");
    return ok;
}

// Searches the parts in order and returns the first match. The pointer leads into parts_, so
// adding or removing a part can invalidate it.
const std::string *XlsxPackage::find(const std::string &name) const
{
    for (const PackagePart &p : parts_)
        if (p.name == name)
            return &p.data;
    return nullptr;
}

std::string *XlsxPackage::find(const std::string &name)
{
    for (PackagePart &p : parts_)
        if (p.name == name)
            return &p.data;
    return nullptr;
}

// A part that exists keeps its place in the list, and so its place in the written archive; a new
// one goes to the end.
void XlsxPackage::set(const std::string &name, std::string data)
{
    if (std::string *d = find(name))
        *d = std::move(data);
    else
        parts_.push_back({name, std::move(data)});
}

void XlsxPackage::remove(const std::string &name)
{
    for (auto it = parts_.begin(); it != parts_.end(); ++it)
        if (it->name == name) {
            // Erasing invalidates the iterator, so the loop must not go on. A name that is not
            // found changes nothing.
            parts_.erase(it);
            return;
        }
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty name stands for the package
// itself and gives "_rels/.rels".
std::string XlsxPackage::relationships_part(const std::string &part)
{
    const size_t slash = part.rfind('/');
    if (slash == std::string::npos)
        return "_rels/" + part + ".rels";
    return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

// Folder "xl/worksheets" with target "../drawings/drawing1.xml" gives "xl/drawings/drawing1.xml".
std::string resolve_part_name(const std::string &base_folder, const std::string &target)
{
    std::vector<std::string> segs;
    auto push_path = [&segs](const std::string &path) {
        size_t start = 0;
        // The last segment sets end to the path's size and start to one past it, which ends the
        // loop. An empty path runs once and adds nothing.
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            const std::string seg = path.substr(start, end - start);
            // A ".." with nothing left to remove is ignored, so the result cannot climb above the
            // package root.
            if (seg == "..") {
                if (!segs.empty())
                    segs.pop_back();
            } else if (!seg.empty() && seg != ".") {
                segs.push_back(seg);
            }
            start = end + 1;
        }
    };
    // A target that starts with a slash counts from the package root, so the base folder is left
    // out.
    if (target.empty() || target[0] != '/')
        push_path(base_folder);
    push_path(target);
    std::string out;
    for (const std::string &s : segs) {
        if (!out.empty())
            out += '/';
        out += s;
    }
    return out;
}

// A part without relationships and one whose relationships do not parse both give an empty list,
// so callers cannot tell them apart.
std::vector<Relationship> XlsxPackage::relationships(const std::string &part) const
{
    std::vector<Relationship> rels;
    const std::string *data = find(relationships_part(part));
    if (!data)
        return rels;
    pugi::xml_document doc;
    if (!doc.load_buffer(data->data(), data->size()))
        return rels;
    // Targets are relative to the folder of the part itself, not to its "_rels" folder: for
    // "xl/workbook.xml", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash);
    for (pugi::xml_node r : doc.document_element().children()) {
        Relationship rel;
        rel.id = r.attribute("Id").value();
        rel.type = r.attribute("Type").value();
        rel.external = std::string_view(r.attribute("TargetMode").value()) == "External";
        rel.target = rel.external ? std::string(r.attribute("Target").value())
                                  : resolve_part_name(folder, r.attribute("Target").value());
        rels.push_back(std::move(rel));
    }
    return rels;
}

} // namespace report
