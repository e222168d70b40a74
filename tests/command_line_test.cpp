// The shortcut command line: what each argument list asks for, and the usage text.
#include "steam/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builtin_catalogue.h"
#include "settings/ini_document.h"
#include "test_files.h"
#include "varnock_texts.h"

namespace {

using steam::CommandLineKind;
using testfiles::Gbk;

// One row of the table. Region, options and action are checked only for kRun, and problem only for
// usage errors. The defaults let kWindow and kHelp rows give just their arguments and kind, and
// let pin rows leave out the action.
struct Case {
    std::vector<const char*> utf8Args;
    CommandLineKind kind;
    const char* region = nullptr;   // kRun: expected region (UTF-8)
    const char* options = nullptr;  // kRun: expected options, nullptr for none
    const char* problem = nullptr;  // kUsageError: expected problem (UTF-8)
    steam::CommandLineAction action = steam::CommandLineAction::kPin;  // kRun
};

// Builds a trace label such as "args: [--region] [1]" from the UTF-8 arguments, so a failing row
// can be told apart from the others.
std::string Describe(const std::vector<const char*>& args) {
    std::string out = "args:";
    for (const char* a : args) out += std::string(" [") + a + "]";
    return out;
}

// Each row is parsed against the built-in region catalogue. A region is accepted either by its
// name or by its plain 1-based position in the usage list, so "1" gives 江苏无锡联通. "0", "10", "03",
// "+3", "-1" and "3x" are all refused, and so is a name with a trailing blank. The value is echoed
// with control bytes written as upper-case \xNN escapes, so "\n--x" becomes "\x0A--x". "--help"
// counts only when it stands alone. A flag taken as the value of --options, as in "--options
// --region", is only a value.
TEST(CommandLine, Table) {
    using K = CommandLineKind;
    using A = steam::CommandLineAction;
    const Case cases[] = {
        {{}, K::kWindow},
        {{"--region", "香港"}, K::kRun, "香港"},
        {{"--region", "澳大利亚悉尼"}, K::kRun, "澳大利亚悉尼"},
        {{"--region", "1"}, K::kRun, "江苏无锡联通"},
        {{"--region", "5"}, K::kRun, "日本东京"},
        {{"--region", "9"}, K::kRun, "澳大利亚悉尼"},
        {{"--region", "0"}, K::kUsageError, nullptr, nullptr, "未知的地区: 0"},
        {{"--region", "10"}, K::kUsageError, nullptr, nullptr, "未知的地区: 10"},
        {{"--region", "3x"}, K::kUsageError, nullptr, nullptr, "未知的地区: 3x"},
        {{"--region", "03"}, K::kUsageError, nullptr, nullptr, "未知的地区: 03"},
        {{"--region", "-1"}, K::kUsageError, nullptr, nullptr, "未知的地区: -1"},
        {{"--region", "+3"}, K::kUsageError, nullptr, nullptr, "未知的地区: +3"},
        {{"--region", "99999999999999999999"},
         K::kUsageError,
         nullptr,
         nullptr,
         "未知的地区: 99999999999999999999"},
        {{"--region", "香港 "}, K::kUsageError, nullptr, nullptr, "未知的地区: 香港 "},
        {{"--region", "东京"}, K::kUsageError, nullptr, nullptr, "未知的地区: 东京"},
        {{"--region"}, K::kUsageError, nullptr, nullptr, "缺少参数值: --region"},
        {{"--region", ""}, K::kUsageError, nullptr, nullptr, "缺少参数值: --region"},
        {{"--region="}, K::kUsageError, nullptr, nullptr, "缺少参数值: --region"},
        {{"--region", "2", "--options"}, K::kUsageError, nullptr, nullptr, "缺少参数值: --options"},
        {{"--options", "-udp"}, K::kUsageError, nullptr, nullptr, "缺少参数: --region"},
        {{"--foo"}, K::kUsageError, nullptr, nullptr, "未知的参数: --foo"},
        {{"--region", "2", "extra"}, K::kUsageError, nullptr, nullptr, "未知的参数: extra"},
        {{"香港"}, K::kUsageError, nullptr, nullptr, "未知的参数: 香港"},
        {{"-region", "2"}, K::kUsageError, nullptr, nullptr, "未知的参数: -region"},
        {{"--regions", "2"}, K::kUsageError, nullptr, nullptr, "未知的参数: --regions"},
        {{"--region", "1", "--region", "1"},
         K::kUsageError,
         nullptr,
         nullptr,
         "参数重复: --region"},
        {{"--region", "1", "--options", "a", "--options", "b"},
         K::kUsageError,
         nullptr,
         nullptr,
         "参数重复: --options"},
        {{"--region", "3", "--options", ""}, K::kRun, "香港", ""},
        {{"--region", "3", "--options", "-udp"}, K::kRun, "香港", "-udp"},
        {{"--options", "-udp -nofriendsui", "--region", "4"},
         K::kRun,
         "新加坡",
         "-udp -nofriendsui"},
        {{"--options", "--region", "--region", "5"}, K::kRun, "日本东京", "--region"},
        {{"--options", "-language schinese 中文"},
         K::kUsageError,
         nullptr,
         nullptr,
         "缺少参数: --region"},
        {{"--region", "6", "--options", "-language schinese \"a b\""},
         K::kRun,
         "美国洛杉矶",
         "-language schinese \"a b\""},
        {{"--region=香港"}, K::kRun, "香港"},
        {{"--options=-udp", "--region=2"}, K::kRun, "江苏无锡电信", "-udp"},
        {{"--options=", "--region", "2"}, K::kRun, "江苏无锡电信", ""},
        {{"--options=a=b", "--region", "2"}, K::kRun, "江苏无锡电信", "a=b"},
        {{"--REGION", "7", "--Options", "x"}, K::kRun, "美国西雅图", "x"},
        {{"--help"}, K::kHelp},
        {{"--Help"}, K::kHelp},
        {{"--HELP"}, K::kHelp},
        {{"-h"}, K::kHelp},
        {{"-H"}, K::kHelp},
        {{"/H"}, K::kUsageError, nullptr, nullptr, "未知的参数: /H"},
        // What was given is echoed on one line: control characters are escaped.
        {{"--region", "\n--x"}, K::kUsageError, nullptr, nullptr, "未知的地区: \\x0A--x"},
        {{"--region", "香港\r\n"}, K::kUsageError, nullptr, nullptr, "未知的地区: 香港\\x0D\\x0A"},
        {{"--foo\t\x1b[2J\x7f"},
         K::kUsageError,
         nullptr,
         nullptr,
         "未知的参数: --foo\\x09\\x1B[2J\\x7F"},
        {{"--region=\x01"}, K::kUsageError, nullptr, nullptr, "未知的地区: \\x01"},
        {{"\\x0A"}, K::kUsageError, nullptr, nullptr, "未知的参数: \\x0A"},
        {{"/?"}, K::kHelp},
        {{"--region", "1", "--help"}, K::kUsageError, nullptr, nullptr, "未知的参数: --help"},
        {{"--unpin"}, K::kRun, "", nullptr, nullptr, A::kUnpin},
        {{"--UnPin", "--options", "-x"}, K::kRun, "", "-x", nullptr, A::kUnpin},
        {{"--options=-x", "--unpin"}, K::kRun, "", "-x", nullptr, A::kUnpin},
        {{"--unpin", "--unpin"}, K::kUsageError, nullptr, nullptr, "参数重复: --unpin"},
        {{"--unpin", "--region", "1"},
         K::kUsageError,
         nullptr,
         nullptr,
         "不能同时使用: --unpin, --region"},
        {{"--unpin=1"}, K::kUsageError, nullptr, nullptr, "未知的参数: --unpin=1"},
        {{"--region", "fastest"}, K::kRun, "", nullptr, nullptr, A::kPinFastest},
        {{"--region=FASTEST", "--options", "-x"}, K::kRun, "", "-x", nullptr, A::kPinFastest},
        {{"--region", "最快"}, K::kRun, "", nullptr, nullptr, A::kPinFastest},
        {{"--region", "fast"}, K::kUsageError, nullptr, nullptr, "未知的地区: fast"},
    };
    // The arguments are turned into GBK bytes before parsing, as they would arrive on a code-page
    // command line. The expected texts are converted the same way, so the comparisons are byte for
    // byte.
    for (const Case& c : cases) {
        std::vector<GbkText> args;
        for (const char* a : c.utf8Args) args.push_back(Gbk(a));
        const steam::CommandLineRequest r = steam::ParseCommandLine(args, steam::BuiltInRegions());
        // The trace is set up after the parse, but it still covers every expectation below for
        // this row.
        SCOPED_TRACE(Describe(c.utf8Args));
        EXPECT_EQ(r.kind, c.kind);
        // A run request names its region by index into the catalogue, and the name found there is
        // compared. Unpin and fastest requests carry no region, which is why those rows expect an
        // empty name.
        if (c.kind == K::kRun) {
            EXPECT_EQ(r.action, c.action);
            const steam::RegionCatalogue& catalogue = steam::BuiltInRegions();
            EXPECT_EQ(r.region ? catalogue.Regions().at(*r.region).name : GbkText(), Gbk(c.region));
            // An empty --options value stays present as an empty string. This differs from giving
            // no --options at all, which per the usage text means the saved options are used.
            EXPECT_EQ(r.options, c.options ? std::optional<GbkText>(Gbk(c.options)) : std::nullopt);
        } else {
            // Help, window and usage-error requests carry neither a region nor options.
            EXPECT_FALSE(r.region.has_value());
            EXPECT_FALSE(r.options.has_value());
        }
        // The problem text stays empty for every kind except a usage error.
        EXPECT_EQ(r.problem, c.problem ? Gbk(c.problem) : GbkText());
    }
}

TEST(CommandLine, UsageText) {
    // The whole usage text with CR LF line ends. The regions are listed in catalogue order,
    // numbered from 1, and the numbers match the ones the parser accepts.
    const GbkText expected =
        Gbk("用法: Varnock.exe --region <地区或序号> [--options <启动参数>]\r\n"
            "      Varnock.exe --unpin [--options <启动参数>]\r\n"
            "\r\n"
            "--region 最快 (或 fastest): 先测速, 再固定到最快的地区.\r\n"
            "--unpin: 取消固定, 由 Steam 自己选择服务器.\r\n"
            "\r\n"
            "地区:\r\n"
            "1  江苏无锡联通\r\n"
            "2  江苏无锡电信\r\n"
            "3  香港\r\n"
            "4  新加坡\r\n"
            "5  日本东京\r\n"
            "6  美国洛杉矶\r\n"
            "7  美国西雅图\r\n"
            "8  美国达拉斯\r\n"
            "9  澳大利亚悉尼\r\n"
            "\r\n"
            "不带 --options 时使用已保存的启动参数.");
    // An empty problem gives the bare usage text, and the program name passed in appears in both
    // usage lines.
    EXPECT_EQ(steam::UsageText("", steam::BuiltInRegions(), "Varnock.exe"), expected);

    const GbkText problem = Gbk("未知的参数: --foo");
    const GbkText withProblem = steam::UsageText(problem, steam::BuiltInRegions(), Gbk("快捷.exe"));
    // rfind(..., 0) == 0 is a starts-with test: the problem comes first, then a blank line, then
    // the usage lines with the given program name.
    EXPECT_EQ(withProblem.rfind(problem + "\r\n\r\n" + Gbk("用法: 快捷.exe --region"), 0), 0u)
        << withProblem;
    // The last 20 bytes are the same as in the text without a problem, so the region list and the
    // closing note do not depend on the problem or the program name.
    EXPECT_EQ(withProblem.substr(withProblem.size() - 20), expected.substr(expected.size() - 20));
}

// The message-box titles are stored as code-page 936 bytes, so they must equal the GBK conversion
// of their UTF-8 spelling.
TEST(CommandLine, TitlesAreTheCp936Texts) {
    EXPECT_EQ(GbkText(texts::kUsageErrorTitle), Gbk("参数错误"));
    EXPECT_EQ(GbkText(texts::kUsageTitle), Gbk("用法"));
}

}  // namespace
