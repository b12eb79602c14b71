#pragma once
// The room box and the class box of the two plan windows, filled from a PlanChoice with the
// shown pair chosen.
#include "master/core/rooms/PlanChoice.h"

class QComboBox;

namespace varnel::master::rooms {

void fillPlanBoxes(const PlanChoice& choice, QComboBox* roomBox, QComboBox* classBox);

} // namespace varnel::master::rooms
