/*
 * Maps each value type to a fixed lower-case name.
 */
#include "engine/realtime/WireValue.h"

namespace engine::realtime {

const char* ValueTypeName(ValueType type) {
    // There is no default case, so a compiler that checks enum switches can point out a type added
    // without a name. Values outside the enum reach "unknown".
    switch (type) {
        case ValueType::Int:
            return "int";
        case ValueType::Long:
            return "long";
        case ValueType::Bool:
            return "bool";
        case ValueType::Float:
            return "float";
        case ValueType::String:
            return "string";
        case ValueType::Vector3:
            return "vector";
        case ValueType::Quaternion:
            return "quaternion";
    }
    return "unknown";
}

}  // namespace engine::realtime
