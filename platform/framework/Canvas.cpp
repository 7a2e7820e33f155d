/*
 * Sets the backdrop picture, telling the window's view only when it changes.
 */
#include "platform/framework/Canvas.h"

void Canvas::setBackdrop(std::shared_ptr<Picture> picture) { setProperty(backdrop_, std::move(picture)); }
