// Internal to the simulated SolidWorks: not one of its public headers, for
// its own sources only.
//
// Inside the simulated SolidWorks: where the document level hands over to
// the add-in side (sldworks_addins.cpp): the interfaces the application and
// the documents answer for add-ins, and the events of documents coming and
// going.
#pragma once
#include "platform/cad/sldworks/sldworks_state.h"

namespace platform::cad::sldworks {

// The add-in face or the connection-point container of the application
// object `application`; null for other interfaces.
void* applicationAddinInterface(Model::Impl& sim, platform::com::IUnknown& application, const IID& iid);
// The add-in face, the document kind's interface or the connection-point
// container of a document; null for other interfaces.
void* documentAddinInterface(DocumentImpl& document, const IID& iid);
// A document was opened or made: the application's load notification.
void documentLoaded(Model::Impl& sim, const platform::com::ComPtr<DocumentImpl>& document);
// A document is closing: its destroy notification, then its views'.
void documentClosing(Model::Impl& sim, const platform::com::ComPtr<DocumentImpl>& document);
// The program stops: every sink is let go.
void programStopping(Model::Impl& sim);
// The property-manager face of the application object; null for other
// interfaces (sldworks_pmpage.cpp).
void* applicationPageInterface(Model::Impl& sim, platform::com::IUnknown& application, const IID& iid);
// The program stops: the page's handler is let go.
void pagesStopping(Model::Impl& sim);

}  // namespace platform::cad::sldworks
