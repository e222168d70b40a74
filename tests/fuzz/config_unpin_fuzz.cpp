// libFuzzer target for the unpin transform and the check around it (config bytes).
// Properties:
// - UnpinConfigText gives what its rule gives applied line by line the slow way
//   (lines split at LF stepping over two-byte characters; a brace line is one
//   brace once one final CR and the spaces and TABs around it are gone);
// - neither its result nor unpin(pin(x)) has a line the transforms would take for
//   a CM line or a host line;
// - the checked plan: when x reads as a tree, it rewrites exactly when the line
//   rule's result reads as x's tree without every node keyed "CM" or holding the
//   host pattern (built whole and compared whole, unlike the rewriter's check),
//   and then writes that result; otherwise it refuses. When x does not read, it
//   writes the line rule's result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_rules.h"
#include "settings/server_catalogue.h"
#include "steam/config_rewriter.h"
#include "tree_oracle.h"

namespace {

bool HasPatternLine(std::string_view text, std::string_view pattern) {
    for (std::string_view line : linerules::Lines(text)) {
        if (gbk::Contains(line, kCmKeyMarker) || gbk::Contains(line, pattern)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view pattern = CmHostPattern();

    const std::string unpinned = UnpinConfigText(bytes, pattern);
    if (unpinned != linerules::Unpin(bytes, pattern))
        oracle::Fail("differs from the line-by-line rule");
    const GbkText host = "cm2-hkg1.cm.steampowered.com:27017";
    const std::string pinned = RewriteConfigText(bytes, "1.2.3.4:27017", &host, pattern);
    if (HasPatternLine(unpinned, pattern) ||
        HasPatternLine(UnpinConfigText(pinned, pattern), pattern)) {
        oracle::Fail("a CM or host line is left");
    }

    ConfigChange change;
    change.kind = ConfigChange::Kind::kUnpin;
    const ConfigPlan plan = PlanConfigRewrite(bytes, change, ConfigFileRole::kMain);
    std::optional<oracle::Nodes> before = oracle::Read(bytes);
    if (!before) {
        if (plan.outcome != ConfigPlan::Outcome::kRewrite || plan.bytes != unpinned) {
            oracle::Fail("text that does not read did not get the line rule");
        }
        return 0;
    }
    oracle::Unpin(&*before, pattern);
    const bool asExpected = oracle::Read(unpinned) == before;
    if (asExpected) {
        if (plan.outcome != ConfigPlan::Outcome::kRewrite || plan.bytes != unpinned) {
            oracle::Fail("a good unpin was refused");
        }
    } else if (plan.outcome != ConfigPlan::Outcome::kUnsafeShape || !plan.bytes.empty()) {
        oracle::Fail("an unpin that damages the tree was let through");
    }
    return 0;
}
