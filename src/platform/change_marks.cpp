/*
 * Defines the program-wide observer pointer that mark_change tests, initially null.
 */
#include "platform/change_marks.h"

ChangeObserver change_observer = nullptr;
