// libFuzzer target for the pin's decision (config bytes): the insertion of the CM
// line where none exists, the fresh tree, and the check of every pin. Properties:
// - a blank config.vdf gets exactly the fresh tree, which reads with the CM pair;
// - without a CM line, the CM line goes in exactly when the Steam block (first
//   match of each key, letter case aside) has its quoted key alone on a line and
//   "{" alone on the next (found here from the tree built whole, lines cut by
//   bytes); the result then is the pin of x with the one line added, and it is
//   written exactly when it reads as x's tree with the pair "CM" "<endpoints>" first
//   in the Steam block and the pin's changes; else it is refused;
// - with a CM line, a text that reads is written exactly when the pin's result
//   reads as x's tree with every pair "CM" at the endpoints and every host key at
//   the host text (when there is one); a text that does not read gets the pin.
//
// Input: the config bytes, then one control byte (the last one): bit 0 a pending
// copy instead of config.vdf, bit 1 no host text, bit 2 endpoints holding a quote.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/server_catalogue.h"
#include "steam/config_rewriter.h"
#include "tree_oracle.h"

namespace {

using Outcome = ConfigPlan::Outcome;

// Where the CM line goes, or npos: the start of the line after the Steam block's
// "{" line.
std::size_t InsertionPoint(std::string_view text, oracle::Nodes nodes) {
    const oracle::Node* steam = oracle::SteamBlock(&nodes);
    if (!steam || !steam->keyQuoted) return std::string_view::npos;
    const std::string_view keyLine = oracle::LineAt(text, steam->keyOffset);
    const std::size_t keyLineEnd = keyLine.data() - text.data() + keyLine.size();
    if (keyLineEnd >= text.size()) return std::string_view::npos;
    if (oracle::Trim(keyLine) != text.substr(steam->keyOffset, steam->keyEnd - steam->keyOffset)) {
        return std::string_view::npos;
    }
    const std::string_view braceLine = oracle::LineAt(text, keyLineEnd + 1);
    const std::size_t braceLineEnd = braceLine.data() - text.data() + braceLine.size();
    if (braceLineEnd >= text.size() || oracle::Trim(braceLine) != "{")
        return std::string_view::npos;
    return braceLineEnd + 1;
}

void ExpectChecked(const ConfigPlan& plan, const std::string& written,
                   const oracle::Nodes& expected) {
    if (oracle::Read(written) == expected) {
        if (plan.outcome != Outcome::kRewrite || plan.bytes != written)
            oracle::Fail("a good pin was refused");
    } else if (plan.outcome != Outcome::kUnsafeShape || !plan.bytes.empty()) {
        oracle::Fail("a pin that damages the tree was let through");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned control = data[size - 1];
    const std::string_view bytes(reinterpret_cast<const char*>(data), size - 1);
    const ConfigFileRole role =
        (control & 1) ? ConfigFileRole::kPendingCopy : ConfigFileRole::kMain;
    ConfigChange change;
    change.endpoints = (control & 4) ? "1.2.3.4:27017\"x" : "1.2.3.4:27017;\xCF\xE3\xB8\xDB";
    if (!(control & 2)) change.hostText = "cm2-hkg1.cm.steampowered.com:27017";
    const std::string* host = change.hostText ? &*change.hostText : nullptr;
    const std::string_view pattern = CmHostPattern();
    const std::string cmLine = "\t\t\t\t\"CM\"\t\t\"" + change.endpoints + "\"\n";

    const ConfigPlan plan = PlanConfigRewrite(bytes, change, role);

    if (role == ConfigFileRole::kMain &&
        bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        const std::string fresh =
            "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{"
            "\n\t\t\t\"Steam\"\n\t\t\t{\n" +
            cmLine + "\t\t\t}\n\t\t}\n\t}\n}\n";
        const std::optional<oracle::Nodes> tree = oracle::Read(fresh);
        oracle::Nodes nodes = tree ? *tree : oracle::Nodes();
        const oracle::Node* steam = oracle::SteamBlock(&nodes);
        const bool reads = steam && steam->children.size() == 1 && steam->children[0].key == "CM" &&
                           steam->children[0].value == change.endpoints;
        if (reads ? plan.outcome != Outcome::kRewrite || plan.bytes != fresh
                  : plan.outcome != Outcome::kUnsafeShape) {
            oracle::Fail("the fresh tree");
        }
        return 0;
    }

    const std::optional<oracle::Nodes> before = oracle::Read(bytes);
    if (HasCmLine(bytes)) {
        const std::string pinned = RewriteConfigText(bytes, change.endpoints, host, pattern);
        if (!before) {
            if (plan.outcome != Outcome::kRewrite || plan.bytes != pinned) {
                oracle::Fail("text that does not read did not get the line rule");
            }
            return 0;
        }
        oracle::Nodes expected = *before;
        oracle::Pin(&expected, change.endpoints, host, pattern);
        ExpectChecked(plan, pinned, expected);
        return 0;
    }

    const std::size_t at = before ? InsertionPoint(bytes, *before) : std::string_view::npos;
    if (at == std::string_view::npos) {
        if (plan.outcome != Outcome::kNoPlaceForPin || !plan.bytes.empty()) {
            oracle::Fail("a CM line went in where there is no place");
        }
        return 0;
    }
    const std::string inserted =
        std::string(bytes.substr(0, at)) + cmLine + std::string(bytes.substr(at));
    const std::string written = RewriteConfigText(inserted, change.endpoints, host, pattern);
    // The line goes in as its own line: the result is the pin of x with it added.
    const std::string plain = RewriteConfigText(bytes, change.endpoints, host, pattern);
    const std::size_t cut =
        RewriteConfigText(bytes.substr(0, at), change.endpoints, host, pattern).size();
    if (written.compare(cut, cmLine.size(), cmLine) != 0 ||
        written.substr(0, cut) + written.substr(cut + cmLine.size()) != plain) {
        oracle::Fail("the inserted line is not a line of its own");
    }
    oracle::Nodes expected = *before;
    oracle::Node pair;
    pair.key = "CM";
    pair.keyQuoted = true;
    pair.value = change.endpoints;
    pair.valueQuoted = true;
    oracle::Node* steam = oracle::SteamBlock(&expected);
    steam->children.insert(steam->children.begin(), pair);
    oracle::Pin(&expected, change.endpoints, host, pattern);
    ExpectChecked(plan, written, expected);
    return 0;
}
