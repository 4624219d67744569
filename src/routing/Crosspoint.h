#pragma once

class Layer;

// What the physical crosspoint of a layer and a room's view of it share:
// the layer they switch.
class Crosspoint
{
public:
    Crosspoint() = default;
    virtual ~Crosspoint() = default;
    Crosspoint(const Crosspoint&) = delete;
    Crosspoint& operator=(const Crosspoint&) = delete;

    Layer* getLayer() const { return layer_; }
    void setLayer(Layer* layer) { layer_ = layer; }

private:
    // Not owned here.
    Layer* layer_ = nullptr;
};
