// libFuzzer target for the shortcut command line. Any argument list parses to
// exactly one request, and:
//   - no arguments ask for the window; a help request is one argument, "--help" or
//     "-h" in any letter case or "/?";
//   - a usage error has its problem, one line of printable text (what it echoes of
//     the arguments has its control characters escaped), and the usage text starts
//     with that line; it names no region and no options;
//   - a pin names a region of the catalogue, a fastest pin or an unpin names none;
//     and a run rendered back as arguments, in any of the forms the parser accepts
//     (either order, option names in any letter case, the value joined with "=" or
//     as the next argument, the region by name or by number, "fastest" in any case
//     or "最快"), parses to the same request.
//
// Input: one control byte choosing the rendered form, then the arguments,
// separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "steam/command_line.h"
#include "steam/region_catalogue.h"

namespace {

using steam::CommandLineAction;
using steam::CommandLineKind;
using steam::CommandLineRequest;

void Fail(const char* what) {
    std::fprintf(stderr, "command_line_fuzz: %s\n", what);
    std::abort();
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// An option name in one of the letter cases the control bits pick.
std::string Named(std::string_view name, unsigned style) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool upper = (style & 1) ? true : (style & 2) ? (i % 2 == 0) : false;
        if (upper && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
    }
    return out;
}

std::vector<GbkText> Render(const CommandLineRequest& request, const std::vector<GbkText>& regions,
                            unsigned style) {
    GbkText region = request.region ? regions[*request.region] : GbkText();
    if ((style & 4) && request.region) region = std::to_string(*request.region + 1);
    std::vector<std::vector<GbkText>> parts;
    const auto add = [&](std::string_view name, const GbkText& value, bool joined) {
        const std::string option = Named(name, style >> 4);
        if (joined) {
            parts.push_back({option + "=" + value});
        } else {
            parts.push_back({option, value});
        }
    };
    switch (request.action) {
        case CommandLineAction::kPin:
            add("--region", region, (style & 8) != 0);
            break;
        case CommandLineAction::kPinFastest:
            add("--region", (style & 64) ? GbkText("\xD7\xEE\xBF\xEC") : Named("fastest", style),
                (style & 8) != 0);
            break;
        case CommandLineAction::kUnpin:
            parts.push_back({Named("--unpin", style >> 4)});
            break;
    }
    if (request.options) add("--options", *request.options, (style & 16) != 0);
    std::vector<GbkText> args;
    if ((style & 32) && parts.size() == 2) std::swap(parts[0], parts[1]);
    for (const auto& part : parts) args.insert(args.end(), part.begin(), part.end());
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned style = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<GbkText> args;
    if (!bytes.empty()) {
        std::size_t start = 0;
        for (std::size_t nul; (nul = bytes.find('\0', start)) != std::string_view::npos;
             start = nul + 1) {
            args.emplace_back(bytes.substr(start, nul - start));
        }
        args.emplace_back(bytes.substr(start));
    }

    const steam::RegionCatalogue& catalogue = steam::BuiltInRegions();
    std::vector<GbkText> regions;
    for (const steam::Region& r : catalogue.Regions()) regions.push_back(r.name);
    const CommandLineRequest request = steam::ParseCommandLine(args, catalogue);

    if ((request.kind == CommandLineKind::kWindow) != args.empty()) Fail("window iff no args");
    if (request.kind == CommandLineKind::kHelp) {
        const std::string arg = args.size() == 1 ? Lower(args[0]) : std::string();
        if (arg != "--help" && arg != "-h" && arg != "/?") Fail("help for other arguments");
    }
    if (request.kind != CommandLineKind::kRun && (request.region || request.options)) {
        Fail("a region or options outside a run");
    }
    if (request.kind == CommandLineKind::kUsageError) {
        if (request.problem.empty()) Fail("usage error without a problem");
        for (const char c : request.problem) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) Fail("a control character in the problem");
        }
        const GbkText usage = steam::UsageText(request.problem, catalogue, "Varnock.exe");
        if (usage.compare(0, request.problem.size() + 2, request.problem + "\r\n") != 0) {
            Fail("the usage text does not start with the problem's line");
        }
    } else if (!request.problem.empty()) {
        Fail("a problem without a usage error");
    }
    if (request.kind == CommandLineKind::kRun) {
        const bool known = request.region && *request.region < regions.size();
        if (known != (request.action == CommandLineAction::kPin)) {
            Fail("a pin without a catalogue region, or another run with one");
        }

        const CommandLineRequest again =
            steam::ParseCommandLine(Render(request, regions, style), catalogue);
        if (again.kind != CommandLineKind::kRun || again.action != request.action ||
            again.region != request.region || again.options != request.options ||
            !again.problem.empty()) {
            Fail("the rendered command line parses to another request");
        }
    }
    return 0;
}
