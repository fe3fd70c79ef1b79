// Template 100: the About box, 235 x 55 dialog units.

#include "res/Resource.h"
#include "res/Resources.h"

#include <string>

namespace steprig {

namespace {

DialogTemplate MakeAboutBoxTemplate() {
    using K = ControlKind;
    // Static, so the text whose c_str() goes into the template lives as long as the program does.
    static const std::string versionLine = std::string("Steprig Version ") + kVersionShort;
    return DialogTemplate{
        IDD_ABOUTBOX,
        "About Steprig",
        235,
        55,
        8,
        {
            {K::Icon, kNoId, kMainIconPath, 11, 17, 20, 20, kStyleNone},
            {K::Static, kNoId, versionLine.c_str(), 40, 10, 119, 8, kNoPrefix},
            {K::Static, kNoId, "Copyright (C) 2026 the Steprig developers", 40, 25, 168, 16,
             kStyleNone},
            {K::DefPushButton, IDOK, "OK", 178, 7, 50, 16, kGroup},
        },
    };
}

} // namespace

// Built on the first call; every later call returns that same object.
const DialogTemplate& AboutBoxTemplate() {
    static const DialogTemplate t = MakeAboutBoxTemplate();
    return t;
}

} // namespace steprig
