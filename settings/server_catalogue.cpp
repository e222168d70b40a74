// The built-in region data. Region names are written once, as CP936 bytes (the
// program's text type), and shared by the catalogue and the host table.
#include "settings/server_catalogue.h"

namespace {

constexpr char kWuxiUnicom[] = "\xBD\xAD\xCB\xD5\xCE\xDE\xCE\xFD\xC1\xAA\xCD\xA8";  // 江苏无锡联通
constexpr char kWuxiTelecom[] = "\xBD\xAD\xCB\xD5\xCE\xDE\xCE\xFD\xB5\xE7\xD0\xC5";  // 江苏无锡电信
constexpr char kHongKong[] = "\xCF\xE3\xB8\xDB";                                     // 香港
constexpr char kSingapore[] = "\xD0\xC2\xBC\xD3\xC6\xC2";                            // 新加坡
constexpr char kTokyo[] = "\xC8\xD5\xB1\xBE\xB6\xAB\xBE\xA9";                        // 日本东京
constexpr char kLosAngeles[] = "\xC3\xC0\xB9\xFA\xC2\xE5\xC9\xBC\xED\xB6";      // 美国洛杉矶
constexpr char kSeattle[] = "\xC3\xC0\xB9\xFA\xCE\xF7\xD1\xC5\xCD\xBC";         // 美国西雅图
constexpr char kDallas[] = "\xC3\xC0\xB9\xFA\xB4\xEF\xC0\xAD\xCB\xB9";          // 美国达拉斯
constexpr char kSydney[] = "\xB0\xC4\xB4\xF3\xC0\xFB\xD1\xC7\xCF\xA4\xC4\xE1";  // 澳大利亚悉尼

struct CatalogueRow {
    const char* region;
    const char* endpoints;  // joined by ";", no spaces, no ";" at the end
};

// Valve CM servers of each site on TCP 27017-27019; each address keeps its ports
// together. The order here is the order Steam receives.
constexpr CatalogueRow kCatalogueRows[] = {
    {kWuxiUnicom,  // Shanghai site (Wuxi), China Unicom network
     "203.80.149.67:27017;203.80.149.67:27018;203.80.149.67:27019;"
     "203.80.149.68:27017;203.80.149.68:27018;203.80.149.68:27019;"
     "203.80.149.104:27017;203.80.149.104:27018;203.80.149.104:27019"},
    {kWuxiTelecom,  // Shanghai site (Wuxi), China Telecom network
     "180.101.192.199:27017;180.101.192.199:27018;180.101.192.199:27019;"
     "180.101.192.200:27017;180.101.192.200:27018;180.101.192.200:27019;"
     "180.101.192.249:27017;180.101.192.249:27018;180.101.192.249:27019"},
    {kHongKong,
     "153.254.86.142:27017;153.254.86.142:27018;153.254.86.142:27019;"
     "153.254.86.179:27017;153.254.86.179:27018;153.254.86.179:27019"},
    {kSingapore,
     "103.10.124.122:27017;103.10.124.122:27018;103.10.124.122:27019;"
     "103.10.124.123:27017;103.10.124.123:27018;103.10.124.123:27019;"
     "103.10.124.124:27017;103.10.124.124:27018;103.10.124.124:27019"},
    {kTokyo,
     "45.121.186.10:27017;45.121.186.10:27018;45.121.186.10:27019;"
     "45.121.186.11:27017;45.121.186.11:27018;45.121.186.11:27019"},
    {kLosAngeles,
     "162.254.195.44:27017;162.254.195.44:27018;162.254.195.44:27019;"
     "162.254.195.45:27017;162.254.195.45:27018;162.254.195.45:27019;"
     "162.254.195.46:27017;162.254.195.46:27018;162.254.195.46:27019;"
     "162.254.195.47:27017;162.254.195.47:27018;162.254.195.47:27019;"
     "162.254.195.66:27017;162.254.195.66:27018;162.254.195.66:27019;"
     "162.254.195.71:27017;162.254.195.71:27018;162.254.195.71:27019;"
     "162.254.194.36:27017;162.254.194.36:27018;162.254.194.36:27019;"
     "162.254.194.52:27017;162.254.194.52:27018;162.254.194.52:27019"},
    {kSeattle,
     "205.196.6.148:27017;205.196.6.148:27018;205.196.6.148:27019;"
     "205.196.6.214:27017;205.196.6.214:27018;205.196.6.214:27019"},
    {kDallas,
     "155.133.253.50:27017;155.133.253.50:27018;155.133.253.50:27019;"
     "155.133.253.34:27017;155.133.253.34:27018;155.133.253.34:27019"},
    {kSydney,  // the second address answers on 27017 and 27019 only
     "103.10.125.154:27017;103.10.125.154:27018;103.10.125.154:27019;"
     "103.10.125.42:27017;103.10.125.42:27019"},
};

}  // namespace

std::string_view ServerCatalogue() {
    static const GbkText text = [] {
        GbkText out = GbkText("[") + kCatalogueSection + "]";
        for (const CatalogueRow& row : kCatalogueRows) {
            out += "\r\n";
            out += row.region;
            out += '=';
            out += row.endpoints;
        }
        return out;
    }();
    return text;
}

const std::vector<CmHostRow>& CmHostTable() {
    // Every host must stay in one CM domain: CmHostPattern is taken from the first.
    static const std::vector<CmHostRow> table = {
        {kWuxiUnicom, "cm1-sha1.cm.steampowered.com:27017"},
        {kWuxiTelecom, "cm2-sha1.cm.steampowered.com:27017"},
        {kHongKong, "cm2-hkg1.cm.steampowered.com:27017"},
        {kSingapore, "cm2-sgp1.cm.steampowered.com:27017"},
        {kTokyo, "cm2-tyo1.cm.steampowered.com:27017"},
        {kLosAngeles, "cm1-lax1.cm.steampowered.com:27017"},
        {kSeattle, "cm-01-sea1.cm.steampowered.com:27017"},
        {kDallas, "cm01-ord.cm.steampowered.com:27017"},  // a Chicago host: none in Dallas
        {kSydney, "cm01-syd.cm.steampowered.com:27017"},
    };
    return table;
}

const char* FindCmHost(std::string_view region) {
    for (const CmHostRow& row : CmHostTable()) {
        if (region == row.region) return row.host;
    }
    return nullptr;
}

const GbkText& CmHostPattern() {
    // The part of the first host after its first label, up to and including ":".
    static const GbkText pattern = [] {
        const std::string_view host = CmHostTable().front().host;
        const std::size_t dot = host.find('.');
        const std::size_t colon = host.find(':', dot);
        return GbkText(host.substr(dot, colon + 1 - dot));
    }();
    return pattern;
}
