#pragma once

class QCoreApplication;

namespace quillet {

// Loads the interface's texts in the session's language (QLocale::system(),
// from LANG, LC_MESSAGES or LC_ALL): Qt's own dialogs and buttons from Qt's
// installed translations, Quillet's from the ones built into it. A language
// without a translation keeps the English texts. Main thread, once, before
// any window is made; the translators are children of the application.
void installTranslations(QCoreApplication& application);

} // namespace quillet
