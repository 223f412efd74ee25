#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::test
{

/**
    A top-level window for tests of where the keys go inside one window. Its peer lives in this
    process alone, with no native window, and holds the window system's keyboard focus the whole
    time it is on the desktop, as the window a user works in does: the component focus inside it
    (grabs, `ComponentPeer::handleFocusLoss` and `handleFocusGain`, which a test calls as the
    window system would) is JUCE's own, unchanged.

    A native window on the test display cannot be held so: the test programs run side by side on
    one Xvfb display, and whichever grabs the display's focus takes it from every other window
    there, at any moment; JUCE then drops the focused component of the window that lost it, and
    a test that expects the keys in one place fails now and then on a busy machine.

    Message thread only. Add it to the desktop with `addToDesktop`, as any window.
*/
class FocusedTestWindow : public juce::Component
{
protected:
    juce::ComponentPeer* createNewPeer (int windowStyleFlags, void*) override
    {
        return new Peer (*this, windowStyleFlags);
    }

private:
    class Peer final : public juce::ComponentPeer
    {
    public:
        Peer (juce::Component& window, int windowStyleFlags)
            : ComponentPeer (window, windowStyleFlags)
        {
        }

        using ComponentPeer::globalToLocal;
        using ComponentPeer::localToGlobal;

        bool isFocused() const override { return true; }
        void grabFocus() override {}
        void toFront (bool) override {}
        void toBehind (ComponentPeer*) override {}

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> position) override
        {
            return position + bounds.getPosition().toFloat();
        }
        juce::Point<float> globalToLocal (juce::Point<float> position) override
        {
            return position - bounds.getPosition().toFloat();
        }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> position, bool) const override
        {
            return bounds.withZeroOrigin().contains (position);
        }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    private:
        juce::Rectangle<int> bounds;
    };
};

} // namespace qo::test
