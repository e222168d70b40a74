// The built-in region catalogue as a document, loaded once for a test binary.
#pragma once

#include "settings/ini_document.h"
#include "settings/server_catalogue.h"

namespace testfiles {

inline const IniDocument& BuiltInCatalogue() {
    static const IniDocument doc = [] {
        IniDocument d;
        d.LoadText(GbkText(ServerCatalogue()));
        return d;
    }();
    return doc;
}

}  // namespace testfiles
