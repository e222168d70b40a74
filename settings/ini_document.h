// The program's in-memory INI store: ordered (section, key, value) texts in code
// page 936, filled from INI text or a file and written back in one canonical form.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "platform/path.h"
#include "settings/gbk_text.h"

// One key of one section. All three are owned copies, stored exactly as passed in.
struct IniEntry {
    GbkText section;  // section name, untrimmed
    GbkText key;      // key name, untrimmed
    GbkText value;    // may be empty
};

// Used from the window thread only; holds no lock. Section names and keys compare
// byte for byte and case-sensitively. Lookups go through an index by section and
// key, so loading, setting, reading and writing out stay close to linear in the
// document's size even for a damaged settings file of many thousands of keys. The
// index is ordered (a balanced tree), not hashed: the settings file is outside
// input, and a file made of keys that collide in a hash would bring back the cost
// of one walk over all entries per key; a tree's worst case is a few dozen
// compares. Nothing here dispatches window messages.
class IniDocument {
  public:
    IniDocument() = default;
    // A deep copy: the two documents change independently.
    IniDocument(const IniDocument& other) = default;
    IniDocument& operator=(const IniDocument&) = delete;

    // False when section or key is blank. Replaces the value of an existing pair in
    // place, else appends the pair (and the section name when it is not yet listed).
    bool SetValue(const GbkText& section, const GbkText& key, const GbkText& value);

    // The stored value, or an empty text when the pair is missing or an argument is
    // blank. A missing key and an empty value look the same.
    GbkText GetValue(const GbkText& section, const GbkText& key) const;

    int SectionCount() const;

    // All entries when perSection is false, else the entries of that section.
    int KeyCount(const GbkText& section, bool perSection) const;

    // Replaces *names with the section names in order; returns their number.
    int ListSections(std::vector<GbkText>* names) const;

    // Replaces *keys with the keys of the section in entry order; returns their number
    // (0 and an empty list for a section that does not exist).
    int ListKeys(const GbkText& section, std::vector<GbkText>* keys) const;

    // Merges the file's lines into the document; a line ends at CR, LF or CR LF.
    // False when the file is missing or unreadable; the content is then unchanged.
    // A value that ends in a lone lead byte (a file cut off inside a two-byte
    // character; only the last line can) loses that byte and the spaces before it,
    // so that what ToText writes loads back as the same pairs.
    bool LoadFile(const platform::Path& fileName);

    // Writes exactly ToText() (no byte-order mark, no NUL). The old file is replaced
    // in one step, never truncated first: on any failure (blank name, read-only
    // target, target held open, missing folder, failed write) it stays byte-identical
    // and the result is false.
    bool SaveFile(const platform::Path& fileName) const;

    // Merges the text's lines into the document; lines are split at CR LF only, so a
    // lone CR or LF stays inside its line. False for an empty text. A lone lead byte
    // ending the last value goes as in LoadFile.
    bool LoadText(const GbkText& text);

    // Canonical INI form: per section "[name]" CR LF, its "key=value" CR LF lines in
    // entry order, then one empty line. Empty for an empty document.
    GbkText ToText() const;

  private:
    // Where the entries of one listed section are in entries_.
    struct SectionIndex {
        std::map<GbkText, std::size_t> entryOfKey;  // key -> position
        std::vector<std::size_t> entries;           // positions, ascending
    };

    // Applies one raw line to the document; *currentSection is the load's section.
    void ApplyLine(std::string_view line, GbkText* currentSection);

    // A pair appears at most once: SetValue replaces the value of an existing one.
    std::vector<IniEntry> entries_;  // in the order each pair was first set
    std::vector<GbkText> sections_;  // in the order each section got its first entry
    // One item per name in sections_. Holds positions rather than pointers, so the
    // default copy is a true copy.
    std::map<GbkText, SectionIndex> index_;
};
