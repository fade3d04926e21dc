// The connector's two ends.
#include "Brix/PamConnector.h"

#include "Vask/Register.h"

namespace Brix {
namespace {

class End : public Pam {
public:
   ~End() override {
      if (other_) {
         other_->other_ = nullptr;
      }
   }

   void join(End& other) {
      other_ = &other;
      other.other_ = this;
   }

   void txFrameIs(Frame frame) override {
      if (other_) {
         other_->rxFrameIs(frame);
      }
   }

private:
   End* other_ = nullptr;
};

} // namespace

VASK_REGISTER(PamConnector);

PamConnector::PamConnector() {
   const auto pam0 = Vask::make<End>();
   const auto pam1 = Vask::make<End>();
   pam0->join(*pam1);
   pam0_ = pam0;
   pam1_ = pam1;
}

} // namespace Brix
