#include "app/services.h"

#include "shell/services/opener_service.h"

namespace pellucora::app {

void register_services(shell::Builder& builder) {
  builder.service(std::string(shell::opener_service_key), std::make_unique<shell::OpenerService>());
}

}  // namespace pellucora::app
