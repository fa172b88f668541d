#pragma once

namespace ostrum {
class D3DDescriptor;
}

namespace ostrum::qel {

// True when two descriptors view their resources alike, their view
// descriptions read in the render-target view layout: both without one, or
// both with one whose dimension and the three words after it are equal (for a
// buffer those words are FirstElement and NumElements). The format does not count.
bool SameTargetView(const ostrum::D3DDescriptor& a, const ostrum::D3DDescriptor& b);

// True for the descriptor kinds that view a texture or buffer as a target can:
// every kind but constant-buffer views and samplers, whose descriptions are
// not laid out like a render-target view's.
bool ViewsTarget(const ostrum::D3DDescriptor& descriptor);

}  // namespace ostrum::qel
