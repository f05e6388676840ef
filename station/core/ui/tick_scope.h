#pragma once

#include "core/platform/tick_scope.h"

class QDialog;

// Runs `dialog` modally and returns its result. Inside the tick the dialog
// is not shown: the refusal is reported on stderr and counted, and the
// result is Rejected (as if the operator had cancelled).
int exec_modal(QDialog &dialog);
