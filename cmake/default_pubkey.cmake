# The public half of the product's update-signing key pair. The secret half is
# kept by the release manager and is not in this repository.
set(PELLUCORA_DEFAULT_UPDATER_PUBKEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMTEyQkE3MzEwMzcxMjlGMApSV1R3S1hFRE1hY3JFZEtodFQzU0I2ZE9PQjhJRnJSVG5Uc25mdXdzcFZtSnQ3NysxVDZka2hCSAo=")
