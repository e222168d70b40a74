// The INI store: the line rule shared by both loads, canonical output, and file
// access through the file layer (whole-file reads, one-step replacement on save).
#include "settings/ini_document.h"

#include <algorithm>
#include <string_view>

#include "platform/file_store.h"

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// text without its last byte when that byte is a lead byte with no trail byte
// after it (the character stepping takes it alone only at the very end).
std::string_view WithoutDanglingLeadByte(std::string_view text) {
    std::size_t i = 0;
    std::size_t last = 0;  // where the last character starts
    while (i < text.size()) {
        last = i;
        i += gbk::CharLength(text, i);
    }
    if (!text.empty() && last == text.size() - 1 && gbk::IsLeadByte(text[last])) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

bool IniDocument::SetValue(const GbkText& section, const GbkText& key, const GbkText& value) {
    if (gbk::IsBlank(key) || gbk::IsBlank(section)) return false;
    auto listed = index_.find(section);
    if (listed != index_.end()) {
        const auto found = listed->second.entryOfKey.find(key);
        if (found != listed->second.entryOfKey.end()) {
            entries_[found->second].value = value;
            return true;
        }
    } else {
        listed = index_.emplace(section, SectionIndex()).first;
        sections_.push_back(section);
    }
    const std::size_t position = entries_.size();
    entries_.push_back(IniEntry{section, key, value});
    listed->second.entryOfKey.emplace(key, position);
    listed->second.entries.push_back(position);
    return true;
}

GbkText IniDocument::GetValue(const GbkText& section, const GbkText& key) const {
    if (gbk::IsBlank(key) || gbk::IsBlank(section)) return GbkText();
    const auto listed = index_.find(section);
    if (listed == index_.end()) return GbkText();
    const auto found = listed->second.entryOfKey.find(key);
    return found == listed->second.entryOfKey.end() ? GbkText() : entries_[found->second].value;
}

int IniDocument::SectionCount() const { return static_cast<int>(sections_.size()); }

int IniDocument::KeyCount(const GbkText& section, bool perSection) const {
    if (!perSection) return static_cast<int>(entries_.size());
    const auto listed = index_.find(section);
    return listed == index_.end() ? 0 : static_cast<int>(listed->second.entries.size());
}

int IniDocument::ListSections(std::vector<GbkText>* names) const {
    *names = sections_;
    return static_cast<int>(names->size());
}

int IniDocument::ListKeys(const GbkText& section, std::vector<GbkText>* keys) const {
    keys->clear();
    const auto listed = index_.find(section);
    if (listed != index_.end()) {
        keys->reserve(listed->second.entries.size());
        for (const std::size_t position : listed->second.entries) {
            keys->push_back(entries_[position].key);
        }
    }
    return static_cast<int>(keys->size());
}

bool IniDocument::LoadFile(const platform::Path& fileName) {
    std::string bytes;
    if (filestore::ReadWholeFile(fileName, &bytes).status != filestore::ReadStatus::kOk)
        return false;

    // A line ends at CR, LF or CR LF. The scan steps over two-byte characters like
    // every other split of the program's text.
    GbkText currentSection;
    const std::string_view text(bytes);
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r' || text[i] == '\n') {
            ApplyLine(text.substr(lineStart, i - lineStart), &currentSection);
            const bool crLf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            i += crLf ? 2 : 1;
            lineStart = i;
        } else {
            i += gbk::CharLength(text, i);
        }
    }
    if (lineStart < text.size()) ApplyLine(text.substr(lineStart), &currentSection);
    return true;
}

bool IniDocument::SaveFile(const platform::Path& fileName) const {
    // A name of spaces only is no file name.
    if (fileName.find_first_not_of(platform::PathChar(' ')) == platform::Path::npos) return false;
    return filestore::ReplaceWholeFile(fileName, ToText()).ok();
}

bool IniDocument::LoadText(const GbkText& text) {
    if (text.empty()) return false;
    GbkText currentSection;
    std::string_view rest(text);
    for (;;) {
        const std::size_t cut = gbk::Find(rest, kLineBreak);
        if (cut == gbk::npos) {
            ApplyLine(rest, &currentSection);
            break;
        }
        ApplyLine(rest.substr(0, cut), &currentSection);
        rest.remove_prefix(cut + kLineBreak.size());
    }
    return true;
}

GbkText IniDocument::ToText() const {
    // Sized up front: a damaged file can make this several megabytes.
    std::size_t size = 0;
    for (const GbkText& section : sections_) size += section.size() + 2 + 2 * kLineBreak.size();
    for (const IniEntry& entry : entries_) {
        size += entry.key.size() + 1 + entry.value.size() + kLineBreak.size();
    }
    GbkText out;
    out.reserve(size);
    for (const GbkText& section : sections_) {
        out += '[';
        out += section;
        out += ']';
        out += kLineBreak;
        for (const std::size_t position : index_.at(section).entries) {
            const IniEntry& entry = entries_[position];
            out += entry.key;
            out += '=';
            out += entry.value;
            out += kLineBreak;
        }
        out += kLineBreak;
    }
    return out;
}

void IniDocument::ApplyLine(std::string_view line, GbkText* currentSection) {
    line = gbk::Trim(line);
    if (line.empty()) return;
    if (line.front() == '[') {
        // The last byte goes whatever it is, closing bracket or not.
        *currentSection = GbkText(line.size() >= 2 ? line.substr(1, line.size() - 2) : "");
        return;
    }
    // A file cut off inside a two-byte character ends its last line with a lone
    // lead byte. Kept in the value, it would take the line break that ToText writes
    // after it as its trail byte, and the next load would run the next line (often
    // the next pair) into this value. It goes, as it is no character anyway, and
    // the spaces it kept from the trim go with it.
    if (gbk::IsLeadByte(line.back())) {
        const std::string_view whole = WithoutDanglingLeadByte(line);
        if (whole.size() != line.size()) line = gbk::Trim(whole);
    }
    const std::size_t equals = gbk::Find(line, "=");
    if (equals == gbk::npos) return;
    // Pairs outside a section or with a blank key are refused by SetValue.
    SetValue(*currentSection, GbkText(line.substr(0, equals)), GbkText(line.substr(equals + 1)));
}
