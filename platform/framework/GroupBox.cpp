/*
 * Sets the frame's caption, telling the window's view only when it changes.
 */
#include "platform/framework/GroupBox.h"

void GroupBox::setCaption(const std::string& v) { setProperty(caption_, v); }
