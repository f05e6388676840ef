#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

class QIODevice;

// The zip container of a workbook, held in memory part by part, in the order
// the parts were stored. Names are the zip entry names ("xl/workbook.xml").
namespace report {

struct PackagePart {
    std::string name;
    std::string data;
};

struct Relationship {
    std::string id;
    std::string type;   // full type URI
    std::string target; // resolved part name (no leading "/"), or the external target
    bool external = false;
};

class XlsxPackage {
public:
    // Reads every part; on failure returns false with a message naming `path`.
    bool read(const QString &path, QString &error);
    // The same for a workbook already in memory; `path` names it in messages.
    bool read_bytes(const QByteArray &bytes, const QString &path, QString &error);
    // Writes the parts as a zip archive; false with a message on failure.
    bool write(QIODevice &device, QString &error) const;

    bool has(const std::string &name) const { return find(name) != nullptr; }
    const std::string *find(const std::string &name) const;
    std::string *find(const std::string &name);
    void set(const std::string &name, std::string data);
    void remove(const std::string &name);
    const std::vector<PackagePart> &parts() const { return parts_; }

    // Relationships of `part` ("" for the package itself), targets resolved.
    std::vector<Relationship> relationships(const std::string &part) const;
    static std::string relationships_part(const std::string &part);

private:
    std::vector<PackagePart> parts_;
};

// "xl/worksheets" + "../drawings/d1.xml" -> "xl/drawings/d1.xml".
std::string resolve_part_name(const std::string &base_folder, const std::string &target);

} // namespace report
