// What assistive technologies read of a one-line text field in a password echo mode: the text
// as the field displays it (the mask), never the clear text behind it.
#pragma once

namespace quorix {

// Installs the accessibility factory for the window's text inputs. Call once, after the
// application object exists and before the first window is shown; interfaces already handed
// out keep what they were (Qt caches them per item).
void installPasswordAccessibility();

} // namespace quorix
