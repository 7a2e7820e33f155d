#pragma once

// Sets a model property and calls `notify` when the value is a new one.
template <class T, class V, class Notify>
void assignProperty(T& field, const V& value, Notify notify) {
    if (field == value) return;
    field = value;
    notify();
}
