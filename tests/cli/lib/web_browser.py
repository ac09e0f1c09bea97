"""A real browser on the server's web pages: headless Chromium driven by
Selenium opens the front page, follows the newest record to its level's
table, reads the time of the ride the test made there, and downloads its
replay through the page's link.

Arguments: BASE_URL PLAYER TIME DOWNLOAD_DIR. Prints the path of a copy of
the downloaded replay, made beside DOWNLOAD_DIR once the browser's file holds
every byte the link serves: Chromium may show a download's final name before
it is done, and it removes a download it has not finished when it quits.
"""
import os
import shutil
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait


def browser(download_dir, profile):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        sys.exit("web_browser: no chromium on PATH")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=1024,900"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses root without it
    options.add_experimental_option("prefs", {
        "download.default_directory": download_dir,
        "download.prompt_for_download": False,
        "safebrowsing.enabled": False,
    })
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


def main():
    base, player, want_time, download_dir = sys.argv[1:5]
    profile = tempfile.mkdtemp(prefix="vurix-chromium-")
    driver = browser(download_dir, profile)
    try:
        driver.set_page_load_timeout(60)
        driver.get(base + "/")
        assert driver.title.startswith("Records"), driver.title
        # The newest record's level link, as a visitor would click it.
        level = driver.find_element(By.CSS_SELECTOR, "table td a[href^='/levels/']")
        level_name = level.text
        level.click()
        WebDriverWait(driver, 90).until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.times"))
        assert driver.find_element(By.TAG_NAME, "h1").text == level_name, driver.current_url
        row = None
        for tr in driver.find_elements(By.CSS_SELECTOR, "table.times tr"):
            cells = tr.find_elements(By.TAG_NAME, "td")
            if cells and cells[1].text == player:
                row = cells
        assert row is not None, "no row of %s in %s" % (player, driver.page_source[:2000])
        shown = row[2].text
        assert shown == want_time, "the table shows %s, the server verified %s" % (shown, want_time)
        link = row[4].find_element(By.TAG_NAME, "a")
        with urllib.request.urlopen(link.get_attribute("href"), timeout=60) as answer:
            served = answer.read()
        link.click()
        # The limit only marks a hang: chromium under the whole suite's load
        # can take many times its usual fraction of a second.
        for _ in range(900):
            for name in sorted(f for f in os.listdir(download_dir) if f.endswith(".rec")):
                path = os.path.join(download_dir, name)
                try:
                    with open(path, "rb") as f:
                        if f.read() != served:
                            continue
                except OSError:
                    continue
                kept = os.path.join(os.path.dirname(os.path.abspath(download_dir)), "downloaded-" + name)
                shutil.copyfile(path, kept)
                print(kept)
                return 0
            time.sleep(0.1)
        sys.exit("web_browser: the replay did not download (%d bytes served; the folder has %s)"
                 % (len(served), os.listdir(download_dir)))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
