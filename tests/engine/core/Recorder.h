/*
 * Appends one line per lifecycle call to a journal the test owns, so instances sharing a journal
 * show the order of calls between components.
 */
#pragma once

#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace engine::testing {

// Records every lifecycle call it gets, as "name.Call", into a shared journal.
class Recorder : public Component {
public:
    // The journal is kept by reference, so it must outlive the component, up to and including its
    // OnDestroy note.
    Recorder(std::vector<std::string>& journal, std::string name)
        : journal(journal), name(std::move(name)) {}

    std::vector<std::string>& journal;
    std::string name;
    // False mutes only Update and FixedUpdate, so stepping frames does not flood the journal.
    bool recordUpdates = true;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        if (recordUpdates) Note("Update");
    }
    void FixedUpdate() override {
        if (recordUpdates) Note("FixedUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* call) { journal.push_back(name + "." + call); }
};

}  // namespace engine::testing
