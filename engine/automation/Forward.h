/*
 * Lets other headers name these automation types without their full definitions.
 */
#pragma once

namespace engine::automation {

class NearestMatches;
class ScenarioRunner;
struct ScenarioStep;
struct XRCommand;

}  // namespace engine::automation
