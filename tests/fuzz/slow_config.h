// A config text read the slow way (slow_reading.h), as the fuzz targets compare
// with: its tokens without their byte offsets, the node each key starts, and the
// Steam block Windows reads, found as Steam finds it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slow_reading.h"
#include "steam/region_catalogue.h"

namespace slowconfig {

using steam::KvCondition;
using steam::KvRole;
using steam::KvTokenKind;

// A token as the comparison sees it: no byte offsets.
struct Tok {
    KvTokenKind kind;
    KvRole role;
    std::string text;
    int depth;
    bool added;

    bool operator==(const Tok& o) const {
        return kind == o.kind && role == o.role && text == o.text && depth == o.depth &&
               added == o.added;
    }
};

// The text read the slow way, with the nodes its keys start.
struct Read {
    explicit Read(std::string_view bytes) : text(bytes), reading(bytes) {
        const std::vector<slowkv::Token>& t = reading.Tokens();
        for (const slowkv::Token& s : t) {
            tokens.push_back({s.kind, s.role, s.text, s.depth, s.added});
        }
        nodes.resize(t.size());
        for (std::size_t k = 0; k < t.size(); ++k) {
            if (t[k].role != KvRole::kKey) continue;
            Node& n = nodes[k];
            std::size_t i = k + 1;
            while (i < t.size() &&
                   (t[i].role == KvRole::kComment || t[i].role == KvRole::kKeyCondition)) {
                if (t[i].role == KvRole::kKeyCondition) n.keyCondition = t[i].text;
                ++i;
            }
            if (i == t.size()) continue;
            if (t[i].role == KvRole::kValue) {
                n.kind = Node::kPair;
                n.value = n.last = i;
                std::size_t j = i + 1;
                while (j < t.size() && t[j].role == KvRole::kComment) ++j;
                if (j < t.size() && t[j].role == KvRole::kValueCondition) {
                    n.valueCondition = t[j].text;
                    n.last = j;
                }
            } else if (t[i].role == KvRole::kOpen) {
                n.kind = Node::kBlock;
                n.value = i;
                std::size_t j = i + 1;
                while (!(t[j].role == KvRole::kClose && t[j].depth == t[k].depth)) ++j;
                n.last = j;
            }
        }
    }

    struct Node {
        enum Kind { kNone, kPair, kBlock } kind = kNone;
        std::size_t value = 0;  // the value or the "{"
        std::size_t last = 0;   // the value, its condition, or the "}"
        std::optional<std::string> keyCondition, valueCondition;
    };

    KvCondition Accepted(std::size_t key) const {
        KvCondition verdict = KvCondition::kTrue;
        for (const std::optional<std::string>& c :
             {nodes[key].keyCondition, nodes[key].valueCondition}) {
            if (!c) continue;
            const KvCondition one = slowkv::OnWindows(*c);
            if (one == KvCondition::kFalse) return one;
            if (one == KvCondition::kUnknown) verdict = one;
        }
        return verdict;
    }

    // The keys of the children of the block opened at open (npos: the root).
    std::vector<std::size_t> Children(std::size_t open) const {
        std::vector<std::size_t> keys;
        const int depth = open == std::string::npos ? 0 : tokens[open].depth + 1;
        std::size_t i = open == std::string::npos ? 0 : open + 1;
        for (; i < tokens.size(); ++i) {
            if (tokens[i].depth < depth && tokens[i].role == KvRole::kClose) break;
            if (tokens[i].role == KvRole::kKey && tokens[i].depth == depth) keys.push_back(i);
        }
        return keys;
    }

    bool IsCmPair(std::size_t k) const {
        return tokens[k].role == KvRole::kKey && nodes[k].kind == Node::kPair &&
               slowkv::FoldedEqual(tokens[k].text, "CM");
    }

    bool IsHostBlock(std::size_t k) const {
        return tokens[k].role == KvRole::kKey && nodes[k].kind == Node::kBlock &&
               tokens[k].text.find(steam::CmHostPattern()) != std::string::npos;
    }

    // The "{" of the Steam block that Windows reads, found as Steam finds it.
    std::optional<std::size_t> SteamOpen() const {
        static const char* const kPath[] = {"InstallConfigStore", "Software", "Valve", "Steam"};
        std::size_t open = std::string::npos;
        for (const char* name : kPath) {
            std::optional<std::size_t> found;
            for (std::size_t k : Children(open)) {
                if (!slowkv::FoldedEqual(tokens[k].text, name) || nodes[k].kind == Node::kNone) {
                    continue;
                }
                const KvCondition accepted = Accepted(k);
                if (accepted == KvCondition::kFalse) continue;
                if (accepted == KvCondition::kUnknown || nodes[k].kind == Node::kPair) {
                    return std::nullopt;
                }
                found = nodes[k].value;
                break;
            }
            if (!found) return std::nullopt;
            open = *found;
        }
        return open;
    }

    std::string_view text;
    slowkv::Reading reading;
    std::vector<Tok> tokens;
    std::vector<Node> nodes;  // by the index of their key
};

// The value of the Steam block's first CM child as Windows reads it, when that is
// a pair: the value Steam takes for its CM servers.
inline std::optional<std::string> SteamCmValue(const Read& in) {
    const std::optional<std::size_t> open = in.SteamOpen();
    if (!open) return std::nullopt;
    for (const std::size_t k : in.Children(*open)) {
        if (!slowkv::FoldedEqual(in.tokens[k].text, "CM") ||
            in.nodes[k].kind == Read::Node::kNone) {
            continue;
        }
        if (in.Accepted(k) == KvCondition::kFalse) continue;
        if (in.nodes[k].kind != Read::Node::kPair) return std::nullopt;
        return in.tokens[in.nodes[k].value].text;
    }
    return std::nullopt;
}

}  // namespace slowconfig
