#pragma once

class QLocale;

namespace quirefold {

// Installs the tool's Simplified Chinese texts and Qt's own (its dialogs,
// the folder chooser among them) on the running application. The window
// always speaks Chinese, the product's language. False when a catalogue
// could not be loaded; its texts then stay English.
bool use_chinese();

// The command line follows the user's locale: Chinese for zh_*, English
// (the texts as written in the code) otherwise.
void use_language_of(const QLocale& locale);

// Back to the texts as written in the code.
void use_english();

}  // namespace quirefold
