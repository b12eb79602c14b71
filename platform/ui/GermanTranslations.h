#pragma once
// Qt's own texts (standard buttons, dialogs) in German, like the rest of the program.
class QCoreApplication;

namespace varnel {

// Installs Qt's German translations (Debian package qt6-translations-l10n); false when missing.
bool loadGermanTranslations(QCoreApplication& app);

} // namespace varnel
