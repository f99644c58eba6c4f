#pragma once
// Everything of the engine's maths in one include.

#include "engine/math/Interpolation.h"
#include "engine/math/NumberText.h"
#include "engine/math/Numeric.h"
#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
