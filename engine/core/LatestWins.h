#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

// A slot for an operation where only the newest request may apply: starting a routine in the slot
// stops the one it held, frames and all (an HTTP request held in them is aborted), so the older
// answer is never applied. The routine belongs to the component that starts it and ends with it.
//
//     LatestWins search;  // a member of the component
//     search.Start(*this, FetchData(page));
class LatestWins {
public:
    // Stops the routine this slot started last, if it still runs, then starts `routine` owned by
    // `owner`.
    RoutineId Start(Component& owner, Routine<> routine,
                    RoutineLifetime lifetime = RoutineLifetime::WhileEnabled);
    // Stops the routine this slot holds; nothing happens when it has ended.
    void Stop();
    bool IsRunning() const;

private:
    Handle<Component> owner;
    RoutineId current;
};

}  // namespace engine
