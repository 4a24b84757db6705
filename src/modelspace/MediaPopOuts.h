#pragma once

// Offers the details page's media pop-out windows in the shared scene: registers the three
// window templates (each with a VistriumObject on its root) and lets every handed-over window
// take its name, its object type and its scene outliner row there. Safe to call more than once.
void OfferMediaPopOuts();
