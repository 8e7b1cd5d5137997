#!/usr/bin/python3
"""The README's picture of the page: a few moves of a VGA game, photographed in Chromium.

  tests/web/run --page-screenshot docs/screenshots/web-page.png
"""

import base64
import sys

import browser_tests as b


def main(path):
    site = b.Site()
    driver = b.start_browser()
    try:
        b.set_viewport(driver, 900, 720)
        b.open_page(driver, site)
        b.type_tokens(driver, b.SETUP_VGA_TWO + ["Down", "Down", "Enter", "Left", "Enter", "Left", "Enter"])
        shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
    finally:
        driver.quit()
        site.stop()


if __name__ == "__main__":
    main(sys.argv[1])
