#pragma once

#include <QString>
#include <array>

// The station's 601 message and caption texts, indexed by role:
//   0..99    messages and captions
//   100+code sensor error texts below 0x100, 200+code-0x100 from 0x100 on
//   300+col  results-grid headers
//   400+code live result texts
//   513, 514 database test
// Defaults are assigned at start-up; a language file may replace any entry.
// Indexes come from outside (error codes, result codes, language files), so
// every access is bounds-checked: out of range reads an empty text.
class MessageTable {
public:
    static constexpr int count = 601;

    const QString &operator[](int index) const;
    // Writes outside the table are ignored.
    void set(int index, const QString &text);
    // Entries first..last (inclusive) become empty.
    void clear(int first, int last);
    // Empties 0..500 and assigns every default text.
    void assign_defaults();

private:
    std::array<QString, count> texts_;
};

extern MessageTable Messages;
