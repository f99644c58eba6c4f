/*
 * Holds one store, built on first use and then shared.
 */
#include "engine/store/StoreSystem.h"

namespace dz {

KeyValueStore& EngineStore() {
    static KeyValueStore store;
    return store;
}

} // namespace dz
