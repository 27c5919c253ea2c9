// Preloaded into the program by the display test: every plug-in's
// printf-style Qt warning ends here, before any logging rule or message
// handler could see it, as if it had never been said. The program must not
// need such a warning's text to know what happened.
#include <QtGlobal>

void QMessageLogger::warning(const char* /*format*/, ...) const {}
