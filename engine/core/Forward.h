/*
 * Declares engine types without defining them, so headers that only point or refer to them need
 * not include their definitions.
 */
#pragma once

namespace engine {

class CloneMap;
class Clock;
class Component;
class ManualClock;
class Object;
class RealClock;
class Scheduler;
class SceneObject;
class Transform;
class World;
template <typename T>
class Handle;
template <typename T>
class Routine;
template <typename T>
class Task;
class LatestWins;
template <typename... Args>
class Event;

}  // namespace engine
