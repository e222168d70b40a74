// The INI store's lookup index: lookups, per-section order and counts must stay
// true through edits, loads and copies, exactly as a plain list of entries searched
// front to back would answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "settings/ini_document.h"

namespace {

using std::string;

// The store's rules written as plainly as possible: one list, walked front to
// back for every question.
class PlainList {
  public:
    void Set(const string& section, const string& key, const string& value) {
        if (gbk::IsBlank(section) || gbk::IsBlank(key)) return;
        for (IniEntry& e : entries_) {
            if (e.section == section && e.key == key) {
                e.value = value;
                return;
            }
        }
        if (std::find(sections_.begin(), sections_.end(), section) == sections_.end()) {
            sections_.push_back(section);
        }
        entries_.push_back({section, key, value});
    }
    string Get(const string& section, const string& key) const {
        if (gbk::IsBlank(section) || gbk::IsBlank(key)) return "";
        for (const IniEntry& e : entries_) {
            if (e.section == section && e.key == key) return e.value;
        }
        return "";
    }
    std::vector<string> Keys(const string& section) const {
        std::vector<string> keys;
        for (const IniEntry& e : entries_) {
            if (e.section == section) keys.push_back(e.key);
        }
        return keys;
    }
    string Text() const {
        string out;
        for (const string& s : sections_) {
            out += "[" + s + "]\r\n";
            for (const IniEntry& e : entries_) {
                if (e.section == s) out += e.key + "=" + e.value + "\r\n";
            }
            out += "\r\n";
        }
        return out;
    }
    const std::vector<string>& Sections() const { return sections_; }
    std::size_t Size() const { return entries_.size(); }

  private:
    std::vector<IniEntry> entries_;
    std::vector<string> sections_;
};

// Every question the document answers, asked of both.
void ExpectSame(const IniDocument& doc, const PlainList& plain, const std::vector<string>& names,
                const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(doc.ToText(), plain.Text());
    std::vector<string> list;
    EXPECT_EQ(doc.ListSections(&list), static_cast<int>(plain.Sections().size()));
    EXPECT_EQ(list, plain.Sections());
    EXPECT_EQ(doc.KeyCount("", false), static_cast<int>(plain.Size()));
    for (const string& section : names) {
        EXPECT_EQ(doc.ListKeys(section, &list), static_cast<int>(plain.Keys(section).size()));
        EXPECT_EQ(list, plain.Keys(section));
        EXPECT_EQ(doc.KeyCount(section, true), static_cast<int>(plain.Keys(section).size()));
        for (const string& key : names) {
            EXPECT_EQ(doc.GetValue(section, key), plain.Get(section, key));
        }
    }
}

TEST(IniIndex, CopiesKeepTheirOwnIndex) {
    IniDocument original;
    original.LoadText("[A]\r\nk1=1\r\nk2=2\r\n[B]\r\nm=3");
    IniDocument copy(original);
    original.SetValue("A", "k3", "o");
    original.SetValue("A", "k1", "changed");

    // The copy still finds its entries where they were, and grows on its own.
    EXPECT_EQ(copy.GetValue("A", "k1"), "1");
    EXPECT_EQ(copy.GetValue("B", "m"), "3");
    EXPECT_EQ(copy.GetValue("A", "k3"), "");
    copy.SetValue("A", "k2", "c");
    copy.SetValue("C", "n", "4");
    EXPECT_EQ(original.GetValue("A", "k2"), "2");
    EXPECT_EQ(original.GetValue("C", "n"), "");
    EXPECT_EQ(original.ToText(), "[A]\r\nk1=changed\r\nk2=2\r\nk3=o\r\n\r\n[B]\r\nm=3\r\n\r\n");
    EXPECT_EQ(copy.ToText(), "[A]\r\nk1=1\r\nk2=c\r\n\r\n[B]\r\nm=3\r\n\r\n[C]\r\nn=4\r\n\r\n");
}

// Random edits over a small set of names (so pairs collide often), including names
// that differ only by case, by an embedded NUL or in a two-byte character, checked
// against the plain list after every step.
TEST(IniIndex, AnswersLikeAPlainListThroughRandomEdits) {
    const std::vector<string> names = {
        "a", "A", "b", string("a\0b", 3), string("a\0", 2), "\xCF\xE3", "\xCF\xE4", " a", "", " "};
    std::mt19937 random(20240611);
    auto pick = [&] { return names[random() % names.size()]; };

    IniDocument doc;
    PlainList plain;
    std::unique_ptr<IniDocument> snapshot;
    string snapshotText;
    for (int step = 0; step < 3000; ++step) {
        const unsigned op = random() % 20;
        const string section = pick(), key = pick();
        if (op < 17) {
            const string value = "v" + std::to_string(step);
            EXPECT_EQ(doc.SetValue(section, key, value),
                      !gbk::IsBlank(section) && !gbk::IsBlank(key));
            plain.Set(section, key, value);
        } else if (op == 17) {
            snapshot = std::make_unique<IniDocument>(doc);
            snapshotText = doc.ToText();
        } else if (snapshot) {
            // An old copy answers as it did when it was taken.
            ASSERT_EQ(snapshot->ToText(), snapshotText);
        }
        ExpectSame(doc, plain, names, ("step " + std::to_string(step)).c_str());
        if (HasFatalFailure()) return;
    }
}

// A document the size of a damaged settings file, sections interleaved line by
// line: every key is found, and each section is written with its own keys in order.
TEST(IniIndex, LargeInterleavedDocumentKeepsEverySectionsOrder) {
    constexpr int kKeys = 20000, kSections = 7;
    string text;
    std::vector<string> expected(kSections);
    for (int i = 0; i < kKeys; ++i) {
        const string section = "S" + std::to_string(i % kSections);
        const string line = "k" + std::to_string(i) + "=" + std::to_string(i * 3);
        text += "[" + section + "]\r\n" + line + "\r\n";
        expected[static_cast<std::size_t>(i % kSections)] += line + "\r\n";
    }
    IniDocument doc;
    ASSERT_TRUE(doc.LoadText(text));
    string canonical;
    for (int s = 0; s < kSections; ++s) {
        canonical +=
            "[S" + std::to_string(s) + "]\r\n" + expected[static_cast<std::size_t>(s)] + "\r\n";
    }
    EXPECT_EQ(doc.ToText(), canonical);
    for (int i = 0; i < kKeys; i += 97) {
        EXPECT_EQ(doc.GetValue("S" + std::to_string(i % kSections), "k" + std::to_string(i)),
                  std::to_string(i * 3));
    }
    EXPECT_EQ(doc.KeyCount("S3", true), kKeys / kSections);
}

}  // namespace
