// libFuzzer target: any bytes loaded as INI text, written out in the canonical
// form and loaded again must give the same canonical text (what SaveFile writes is
// what the next start reads). Also checks that a copy writes the same text and
// that the counts and per-section listings agree with the lookups.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "settings/ini_document.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "ini_roundtrip_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const GbkText input(reinterpret_cast<const char*>(data), size);
    IniDocument first;
    if (first.LoadText(input) == input.empty()) Fail("LoadText result");
    const GbkText text = first.ToText();

    IniDocument second;
    second.LoadText(text);
    if (second.ToText() != text) Fail("canonical text changed by a save and load");
    if (IniDocument(first).ToText() != text) Fail("a copy writes other text");

    std::vector<GbkText> sections, keys;
    int total = 0;
    first.ListSections(&sections);
    if (static_cast<int>(sections.size()) != second.SectionCount()) Fail("section count");
    for (const GbkText& section : sections) {
        const int n = first.ListKeys(section, &keys);
        if (n != first.KeyCount(section, true) || n != second.KeyCount(section, true)) {
            Fail("key count of a section");
        }
        total += n;
        for (const GbkText& key : keys) {
            if (first.GetValue(section, key) != second.GetValue(section, key)) {
                Fail("a value changed by a save and load");
            }
        }
    }
    if (total != first.KeyCount("", false)) Fail("total key count");
    return 0;
}
