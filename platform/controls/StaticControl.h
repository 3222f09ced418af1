// The platform's "Static" control: a text, aligned left, centred or right
// (SS_LEFT, SS_CENTER, SS_RIGHT), wrapped by words, or centred vertically
// on one line with SS_CENTERIMAGE. The parent colours it through
// WM_CTLCOLORSTATIC (the returned brush fills it; the text colour and
// background mode set on the context are used). With SS_NOTIFY a tap sends
// STN_CLICKED to the parent.
#pragma once

namespace platform {

void RegisterStaticClass();

}  // namespace platform
