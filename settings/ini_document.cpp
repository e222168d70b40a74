// The INI store: the line rule shared by both loads, canonical output, and file
// access through the file layer (whole-file reads, one-step replacement on save).
#include "settings/ini_document.h"

#include <algorithm>
#include <string_view>

#include "platform/file_store.h"

namespace {

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

IniDocument::~IniDocument() {
    if (!boundFile_.empty()) SaveFile(boundFile_);
}

std::unique_ptr<IniDocument> IniDocument::Copy() const {
    return std::make_unique<IniDocument>(*this);
}

bool IniDocument::SetValue(const GbkText& section, const GbkText& key, const GbkText& value) {
    if (gbk::IsBlank(key) || gbk::IsBlank(section)) return false;
    for (IniEntry& entry : entries_) {
        if (entry.section == section && entry.key == key) {
            entry.value = value;
            return true;
        }
    }
    // A section emptied by a key-only removal is still listed; listing it again
    // would make ToText write it twice.
    if (!HasSectionListed(section)) sections_.push_back(section);
    entries_.push_back(IniEntry{section, key, value});
    return true;
}

GbkText IniDocument::GetValue(const GbkText& section, const GbkText& key) const {
    if (gbk::IsBlank(key) || gbk::IsBlank(section)) return GbkText();
    for (const IniEntry& entry : entries_) {
        if (entry.section == section && entry.key == key) return entry.value;
    }
    return GbkText();
}

bool IniDocument::RemoveEntries(const GbkText& section, const GbkText& key, bool keyOnly) {
    if (gbk::IsBlank(section)) return false;
    for (auto i = entries_.size(); i-- > 0;) {
        const IniEntry& entry = entries_[i];
        if (entry.section == section && (!keyOnly || entry.key == key)) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!keyOnly) {
        sections_.erase(std::remove(sections_.begin(), sections_.end(), section), sections_.end());
    }
    return true;
}

void IniDocument::Clear() {
    entries_.clear();
    sections_.clear();
}

int IniDocument::SectionCount() const { return static_cast<int>(sections_.size()); }

int IniDocument::KeyCount(const GbkText& section, bool perSection) const {
    if (!perSection) return static_cast<int>(entries_.size());
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [&](const IniEntry& e) { return e.section == section; }));
}

int IniDocument::ListSections(std::vector<GbkText>* names) const {
    *names = sections_;
    return static_cast<int>(names->size());
}

int IniDocument::ListKeys(const GbkText& section, std::vector<GbkText>* keys) const {
    keys->clear();
    for (const IniEntry& entry : entries_) {
        if (entry.section == section) keys->push_back(entry.key);
    }
    return static_cast<int>(keys->size());
}

bool IniDocument::LoadFile(const platform::Path& fileName, bool bindFile) {
    if (bindFile) boundFile_ = fileName;
    std::string bytes;
    if (filestore::ReadWholeFile(fileName, &bytes).status != filestore::ReadStatus::kOk) return false;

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
    GbkText out;
    for (const GbkText& section : sections_) {
        out += '[';
        out += section;
        out += ']';
        out += kLineBreak;
        for (const IniEntry& entry : entries_) {
            if (entry.section != section) continue;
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
    const std::size_t equals = gbk::Find(line, "=");
    if (equals == gbk::npos) return;
    // Pairs outside a section or with a blank key are refused by SetValue.
    SetValue(*currentSection, GbkText(line.substr(0, equals)), GbkText(line.substr(equals + 1)));
}

bool IniDocument::HasSectionListed(const GbkText& section) const {
    return std::find(sections_.begin(), sections_.end(), section) != sections_.end();
}
