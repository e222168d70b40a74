// libFuzzer target for the config rewrite (PlanConfigRewrite) of any bytes, held
// against a second reading of the same grammar (slow_reading.h, not the rewriter's
// reader). For a pin with host text, a pin without, and an unpin of the input:
// - the outcome is the one the slow reading predicts: a pin is written unless there
//   is neither a Steam block that Windows reads nor a CM pair anywhere; an unpin is
//   written unless it would take out the root key or a host block that text which
//   does not read cuts off;
// - a written result reads as the input's tokens but for the intended ones: every
//   CM pair's value is the quoted endpoints; with host text, every key holding the
//   CM host pattern that keys a block is that text, unquoted; "CM" "<endpoints>"
//   goes in as the first child of the Steam block Windows reads (after a comment on
//   its "{" line) when that block's first CM child is not a pair; an unpin takes
//   out every CM pair and host block, with what stands inside them. The bytes in
//   front of the content (a byte-order mark) and from the first NUL on are the same;
// - pinning twice writes what pinning once wrote, and so does unpinning twice;
// - unpin(pin(x)) reads as unpin(x), both written or both not.
//
// Input: the config bytes, then one control byte (the last one): bit 0 a pending
// copy instead of config.vdf.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slow_config.h"
#include "steam/config_rewriter.h"

namespace {

using steam::KvCondition;
using steam::KvRole;
using steam::KvTokenKind;
using Outcome = RewriteResult;

// A plan with its new content made: bytes stays empty unless the file is rewritten.
struct Planned {
    Outcome outcome;
    std::string bytes;
};

Planned PlanOf(std::string_view bytes, const ConfigChange& change, ConfigFileRole role) {
    const ConfigPlan plan = PlanConfigRewrite(bytes, change, role);
    return {plan.outcome, plan.outcome == Outcome::kRewritten ? plan.NewBytes(bytes) : ""};
}

using slowconfig::Read;
using slowconfig::Tok;

const GbkText kEndpoints = "1.2.3.4:27017;5.6.7.8:27018;\xCF\xE3";
const GbkText kHost = "cm2-hkg1.cm.steampowered.com:27017";

std::string Show(const std::vector<Tok>& tokens) {
    std::string out;
    for (const Tok& t : tokens) {
        out += std::to_string(static_cast<int>(t.role)) + "/" +
               std::to_string(static_cast<int>(t.kind)) + "d" + std::to_string(t.depth) +
               (t.added ? "+" : "") + "[" + t.text + "] ";
    }
    return out;
}

[[noreturn]] void Fail(const char* what, std::string_view in, std::string_view out = {}) {
    std::fprintf(stderr, "config_rewriter_fuzz: %s\n--- input (%zu bytes)\n%.*s\n", what, in.size(),
                 static_cast<int>(in.size()), in.data());
    if (!out.empty()) {
        std::fprintf(stderr, "--- output\n%.*s\n", static_cast<int>(out.size()), out.data());
    }
    std::abort();
}

Tok Quoted(KvRole role, std::string text, int depth) {
    return {KvTokenKind::kQuoted, role, std::move(text), depth, false};
}

// The fresh tree written for a blank config.vdf.
std::vector<Tok> FreshTree() {
    std::vector<Tok> t;
    int depth = 0;
    for (const char* key : {"InstallConfigStore", "Software", "Valve", "Steam"}) {
        t.push_back(Quoted(KvRole::kKey, key, depth));
        t.push_back({KvTokenKind::kOpen, KvRole::kOpen, "{", depth, false});
        ++depth;
    }
    t.push_back(Quoted(KvRole::kKey, "CM", depth));
    t.push_back(Quoted(KvRole::kValue, kEndpoints, depth));
    while (depth-- > 0) t.push_back({KvTokenKind::kClose, KvRole::kClose, "}", depth, false});
    t.push_back({KvTokenKind::kEnd, KvRole::kEnd, "", 0, false});
    return t;
}

bool Blank(std::string_view s) {
    for (char c : s) {
        if (!slowkv::IsBlank(c)) return false;
    }
    return true;
}

// Whether the first token from at on that is not a comment is a key that looks
// like a condition: after a value, it would read as the value's condition.
bool ConditionKeyFollows(const std::vector<Tok>& tokens, std::size_t at) {
    while (at < tokens.size() && tokens[at].role == KvRole::kComment) ++at;
    return at < tokens.size() && tokens[at].role == KvRole::kKey &&
           tokens[at].kind == KvTokenKind::kCondition;
}

// What a pin must give: the outcome, and for kRewritten the tokens.
Outcome ExpectedPin(const Read& in, bool withHost, ConfigFileRole role, std::vector<Tok>* out) {
    const slowkv::Reading& r = in.reading;
    if (role == ConfigFileRole::kMain &&
        Blank(in.text.substr(r.ContentBegin(), r.ContentEnd() - r.ContentBegin()))) {
        *out = FreshTree();
        return Outcome::kRewritten;
    }
    *out = in.tokens;
    bool anyCm = false;
    for (std::size_t k = 0; k < in.tokens.size(); ++k) {
        if (in.IsCmPair(k)) {
            anyCm = true;
            Tok& value = (*out)[in.nodes[k].value];
            value = Quoted(KvRole::kValue, kEndpoints, value.depth);
        }
        if (withHost && in.IsHostBlock(k)) {
            (*out)[k] = {KvTokenKind::kUnquoted, KvRole::kKey, kHost, in.tokens[k].depth, false};
        }
    }
    const std::optional<std::size_t> steam = in.SteamOpen();
    if (!steam && !anyCm) return Outcome::kNoPlaceForPin;
    if (steam) {
        bool cmPairFirst = false;
        for (std::size_t k : in.Children(*steam)) {
            if (!slowkv::FoldedEqual(in.tokens[k].text, "CM") ||
                in.nodes[k].kind == Read::Node::kNone || in.Accepted(k) == KvCondition::kFalse) {
                continue;
            }
            cmPairFirst = in.nodes[k].kind == Read::Node::kPair;
            break;
        }
        if (!cmPairFirst) {
            // After a comment on the "{" line.
            std::size_t at = *steam + 1;
            const std::vector<slowkv::Token>& t = r.Tokens();
            if (t[at].role == KvRole::kComment &&
                in.text.substr(t[*steam].end, t[at].begin - t[*steam].end).find('\n') ==
                    std::string_view::npos) {
                ++at;
            }
            const int depth = in.tokens[*steam].depth + 1;
            out->insert(
                out->begin() + static_cast<std::ptrdiff_t>(at),
                {Quoted(KvRole::kKey, "CM", depth), Quoted(KvRole::kValue, kEndpoints, depth)});
            // A key that looks like a condition right after the inserted value
            // would read as its condition: no first place for the pair.
            if (ConditionKeyFollows(*out, at + 2)) return Outcome::kUnsafeShape;
        }
    }
    return Outcome::kRewritten;
}

// What an unpin must give.
Outcome ExpectedUnpin(const Read& in, std::vector<Tok>* out) {
    const std::vector<slowkv::Token>& t = in.reading.Tokens();
    std::vector<bool> removed(t.size(), false);
    Outcome outcome = Outcome::kRewritten;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (removed[k] || !(in.IsCmPair(k) || in.IsHostBlock(k))) continue;
        if (t[k].depth == 0) outcome = Outcome::kUnsafeShape;  // the root key stays
        const std::size_t last = in.nodes[k].last;
        if (t[last].added && t[last].begin != in.reading.ContentEnd()) {
            outcome = Outcome::kUnsafeShape;  // cut off by text that does not read
        }
        for (std::size_t i = k; i <= last; ++i) removed[i] = true;
    }
    out->clear();
    bool afterValue = false;  // the last token kept, comments aside, is a value
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (removed[i]) {
            // A key that looks like a condition would read as that value's condition.
            if (afterValue && !removed[i + 1] && ConditionKeyFollows(in.tokens, i + 1)) {
                outcome = Outcome::kUnsafeShape;
            }
            continue;
        }
        out->push_back(in.tokens[i]);
        if (t[i].role != KvRole::kComment) afterValue = t[i].role == KvRole::kValue;
    }
    return outcome;
}

ConfigChange PinChange(bool withHost) {
    ConfigChange change;
    change.endpoints = kEndpoints;
    if (withHost) change.hostText = kHost;
    return change;
}

ConfigChange UnpinChange() {
    ConfigChange change;
    change.kind = ConfigChange::Kind::kUnpin;
    return change;
}

// out written for in: the expected tokens, the same bytes around the content.
void ExpectWritten(const char* what, std::string_view in, const std::string& out,
                   const std::vector<Tok>& expected) {
    const Read before(in);
    const Read after(out);
    if (after.tokens != expected) {
        std::fprintf(stderr, "expected: %s\nwritten:  %s\n", Show(expected).c_str(),
                     Show(after.tokens).c_str());
        Fail(what, in, out);
    }
    const slowkv::Reading& a = before.reading;
    const slowkv::Reading& b = after.reading;
    if (a.ContentBegin() != b.ContentBegin() ||
        in.substr(0, a.ContentBegin()) != std::string_view(out).substr(0, b.ContentBegin()) ||
        in.substr(a.ContentEnd()) != std::string_view(out).substr(b.ContentEnd())) {
        Fail("the bytes before the content or from the NUL on changed", in, out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned control = data[size - 1];
    const std::string_view bytes(reinterpret_cast<const char*>(data), size - 1);
    const ConfigFileRole role =
        (control & 1) ? ConfigFileRole::kPendingCopy : ConfigFileRole::kMain;
    const Read in(bytes);
    std::vector<Tok> expected;
    // The two readings must agree on what each condition gives on Windows.
    for (const Tok& t : in.tokens) {
        if (t.kind == KvTokenKind::kCondition &&
            steam::OnWindows(t.text) != slowkv::OnWindows(t.text)) {
            Fail("a condition judged otherwise than by the slow reading", bytes);
        }
    }

    const Planned unpin = PlanOf(bytes, UnpinChange(), role);
    const Outcome unpinOutcome = ExpectedUnpin(in, &expected);
    if (unpin.outcome != unpinOutcome) {
        std::fprintf(stderr, "unpin: outcome %d, expected %d\n", static_cast<int>(unpin.outcome),
                     static_cast<int>(unpinOutcome));
        Fail("unpin: not the outcome the slow reading predicts", bytes);
    }
    if (unpin.outcome == Outcome::kRewritten) {
        ExpectWritten("unpin: not the input's tokens without the CM pairs and host blocks", bytes,
                      unpin.bytes, expected);
        const Planned again = PlanOf(unpin.bytes, UnpinChange(), role);
        if (again.outcome != Outcome::kRewritten || again.bytes != unpin.bytes) {
            Fail("unpin: unpinning twice differs from unpinning once", bytes, unpin.bytes);
        }
    }

    for (const bool withHost : {true, false}) {
        const ConfigChange change = PinChange(withHost);
        const Planned pin = PlanOf(bytes, change, role);
        const Outcome outcome = ExpectedPin(in, withHost, role, &expected);
        if (pin.outcome != outcome) {
            std::fprintf(stderr, "pin%s: outcome %d, expected %d\n", withHost ? "" : " (no host)",
                         static_cast<int>(pin.outcome), static_cast<int>(outcome));
            Fail("pin: not the outcome the slow reading predicts", bytes);
        }
        if (pin.outcome != Outcome::kRewritten) continue;
        ExpectWritten("pin: not the input's tokens with the intended ones changed", bytes,
                      pin.bytes, expected);

        const Planned twice = PlanOf(pin.bytes, change, role);
        if (twice.outcome != Outcome::kRewritten || twice.bytes != pin.bytes) {
            Fail("pin: pinning twice differs from pinning once", bytes, pin.bytes);
        }

        // unpin(pin(x)) reads as unpin(x); a blank config.vdf got a whole tree.
        const slowkv::Reading& r = in.reading;
        if (role == ConfigFileRole::kMain &&
            Blank(bytes.substr(r.ContentBegin(), r.ContentEnd() - r.ContentBegin()))) {
            continue;
        }
        const Planned back = PlanOf(pin.bytes, UnpinChange(), role);
        if (back.outcome != unpin.outcome) {
            Fail("unpin(pin(x)) and unpin(x) differ in outcome", bytes, pin.bytes);
        }
        if (back.outcome == Outcome::kRewritten && unpin.outcome == Outcome::kRewritten) {
            const Read a(back.bytes);
            const Read b(unpin.bytes);
            if (a.tokens != b.tokens) {
                std::fprintf(stderr, "unpin(pin(x)): %s\nunpin(x):      %s\n",
                             Show(a.tokens).c_str(), Show(b.tokens).c_str());
                Fail("unpin(pin(x)) does not read as unpin(x)", bytes, back.bytes);
            }
            if (std::string_view(back.bytes).substr(a.reading.ContentEnd()) !=
                std::string_view(unpin.bytes).substr(b.reading.ContentEnd())) {
                Fail("unpin(pin(x)) and unpin(x) differ after the NUL", bytes, back.bytes);
            }
        }
    }
    return 0;
}
