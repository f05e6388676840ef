#pragma once

#include "exports/report/report_value.h"

#include <QStringList>
#include <vector>

// A table of row objects that a template reads field by field. The report
// resolves each field name once and then reads values by index, so a table
// with many rows costs one lookup per template cell, not per row.
namespace report {

class Table {
public:
    virtual ~Table() = default;
    virtual int row_count() const = 0;
    // Index of the field called `name` (without regard to case), -1 when the
    // rows have no such field.
    virtual int field_index(const QString &name) const = 0;
    virtual Value value(int row, int field) const = 0;
};

// A table over row objects the caller keeps (they are not copied or owned).
// `Row` offers `static const QStringList &field_names()` and
// `report::Value value(int field) const`.
template <class Row>
class RowObjectTable final : public Table {
public:
    explicit RowObjectTable(std::vector<const Row *> rows) : rows_(std::move(rows)) {}

    int row_count() const override { return int(rows_.size()); }
    int field_index(const QString &name) const override
    {
        const QStringList &names = Row::field_names();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    Value value(int row, int field) const override { return rows_[size_t(row)]->value(field); }

private:
    std::vector<const Row *> rows_;
};

} // namespace report
