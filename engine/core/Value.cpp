/*
 * Widens whichever numeric kind the value holds to double; for bool, text and the rest it returns
 * false and leaves out untouched.
 */
#include "engine/core/Value.h"

namespace dz {

bool Value::AsNumber(double& out) const {
    if (auto p = As<int64_t>()) {
        out = static_cast<double>(*p);
        return true;
    }
    if (auto p = As<float>()) {
        out = *p;
        return true;
    }
    if (auto p = As<double>()) {
        out = *p;
        return true;
    }
    if (auto p = As<EnumValue>()) {
        out = p->value;
        return true;
    }
    return false;
}

} // namespace dz
