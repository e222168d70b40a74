// What a checked config rewrite must give, worked out another way than the
// rewriter's check: the old text's tree built whole, changed as the change asks,
// and compared whole with the new text's tree. The rewriter walks both texts side
// by side instead and never holds a tree.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "steam/keyvalues.h"

namespace oracle {

struct Node {
    std::string key, value, condition, trailingCondition;
    bool keyQuoted = false, valueQuoted = false, block = false;
    std::vector<Node> children;
    // Where the key and a block's "{" stand in the text (not compared).
    std::size_t keyOffset = 0, keyEnd = 0, openOffset = 0, openEnd = 0;

    bool operator==(const Node& o) const {
        return key == o.key && value == o.value && condition == o.condition &&
               trailingCondition == o.trailingCondition && keyQuoted == o.keyQuoted &&
               valueQuoted == o.valueQuoted && block == o.block && children == o.children;
    }
};
using Nodes = std::vector<Node>;

inline Nodes Build(const steam::KvTree& tree, std::size_t begin, std::size_t end) {
    Nodes out;
    for (std::size_t i = begin; i < end; i = tree.nodes[i].end) {
        const steam::KvNode& n = tree.nodes[i];
        Node node;
        node.key = std::string(n.key.text);
        node.keyQuoted = n.key.quoted;
        node.keyOffset = n.key.offset;
        node.keyEnd = n.key.end;
        node.condition = std::string(n.condition);
        node.block = n.block;
        if (n.block) {
            node.openOffset = n.value.offset;
            node.openEnd = n.value.end;
            node.children = Build(tree, i + 1, n.end);
        } else {
            node.value = std::string(n.value.text);
            node.valueQuoted = n.value.quoted;
            node.trailingCondition = std::string(n.trailingCondition);
        }
        out.push_back(std::move(node));
    }
    return out;
}

inline std::optional<Nodes> Read(std::string_view text) {
    const std::optional<steam::KvTree> tree = steam::ReadKeyValues(text);
    if (!tree) return std::nullopt;
    return Build(*tree, 0, tree->nodes.size());
}

inline bool HoldsHost(const std::string& key, std::string_view pattern) {
    return !pattern.empty() && key.find(pattern) != std::string::npos;
}

// A pin: every pair keyed "CM" gets the endpoints, quoted; with host text every key
// holding the pattern becomes it, unquoted.
inline void Pin(Nodes* nodes, std::string_view endpoints, const std::string* host,
                std::string_view pattern) {
    for (Node& node : *nodes) {
        if (!node.block && node.key == "CM") {
            node.value = std::string(endpoints);
            node.valueQuoted = true;
        }
        if (host && HoldsHost(node.key, pattern)) {
            node.key = *host;
            node.keyQuoted = false;
        }
        Pin(&node.children, endpoints, host, pattern);
    }
}

// An unpin: every node keyed "CM" or holding the pattern goes, subtree and all.
inline void Unpin(Nodes* nodes, std::string_view pattern) {
    Nodes kept;
    for (Node& node : *nodes) {
        if (node.key == "CM" || HoldsHost(node.key, pattern)) continue;
        Unpin(&node.children, pattern);
        kept.push_back(std::move(node));
    }
    *nodes = std::move(kept);
}

inline bool EqualFolded(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The Steam block as Steam looks it up: the first node of each name, which must
// be a block; null when there is none.
inline Node* SteamBlock(Nodes* nodes) {
    for (const char* name : {"InstallConfigStore", "Software", "Valve", "Steam"}) {
        Node* found = nullptr;
        for (Node& node : *nodes) {
            if (EqualFolded(node.key, name)) {
                found = &node;
                break;
            }
        }
        if (!found || !found->block) return nullptr;
        if (std::string_view(name) == "Steam") return found;
        nodes = &found->children;
    }
    return nullptr;
}

// The line around offset, without its LF, by bytes.
inline std::string_view LineAt(std::string_view text, std::size_t offset) {
    const std::size_t lf = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t start = (offset == 0 || lf == std::string_view::npos) ? 0 : lf + 1;
    const std::size_t end = text.find('\n', offset);
    return text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
}

// Without one CR at its end, trimmed of spaces and TABs.
inline std::string_view Trim(std::string_view s) {
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string_view();
    return s.substr(first, s.find_last_not_of(" \t") + 1 - first);
}

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "oracle: %s\n", what);
    std::abort();
}

}  // namespace oracle
