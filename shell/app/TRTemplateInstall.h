// The built-in templates copied into the user's template folder, and
// refreshed after an upgrade: an unchanged built-in copy is replaced, a
// template the user saved is kept, anything dated before the first shipped
// templates is replaced, and the obsolete ones are removed.
#pragma once

#include <QString>

namespace fnd {
class UserDefaults;
}

// Version texts compared with their digit runs as numbers ("1.10" > "1.9"),
// of any length; other characters compare as they stand. <0, 0 or >0.
int TRCompareVersions(const QString& a, const QString& b);

struct TRTemplateInstall {
    QString bundleTemplates; // the shipped "Templates" folder
    QString templateFolder;  // the "LabelTemplateFolder" setting, "~" allowed
    QString bundleVersion;

    // False when nothing was installed (no folder, or already up to date);
    // single file failures do not count. Writes "TemplateVersion" after an install.
    bool run(fnd::UserDefaults& defaults) const;
};

// "~" and "~/..." made absolute, then links resolved as far as the path exists.
QString TRExpandedPath(const QString& path);
